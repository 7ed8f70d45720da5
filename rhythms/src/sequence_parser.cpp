// Reading a sequence file with nlohmann/json, checking it against the
// schema of docs/sequences.md as it goes.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "rhythms/sequence_file.h"
#include "rhythms/sha256.h"

#include "rhythms/artifacts.h"
#include "rhythms/error.h"
#include "rhythms/rhythms.h"
#include "rhythms/sequence.h"

namespace orvo::rhy {

namespace {

// Keys keep their order: parameters are applied as the file gives them.
using Json = nlohmann::ordered_json;

// One step may last at most an hour, and a whole sequence at most a day.
constexpr double kMaxStepSeconds = 3600.0;
constexpr double kMaxSequenceSeconds = 24 * 3600.0;
// A loop runs at most 1000 passes, and loops nest at most 8 deep.
constexpr int kMaxRepeat = 1000;
constexpr int kMaxDepth = 8;
// This caps steps actually stored; kMaxExpanded also counts marks and loop passes, including
// passes over lists that add nothing.
constexpr size_t kMaxSteps = 10000;
constexpr size_t kMaxExpanded = 100000;  // steps, marks and loop passes: nested loops stay cheap to read
// The root object, its steps and a step take a depth of 3, each loop 2 more
// and a step's artifacts 2: 8 nested loops need 21. Deeper input is refused
// before it is parsed.
constexpr int kMaxJsonDepth = 32;

// Walks the parsed JSON once, top-down, appending steps and marks to sequence_ as they come. time_
// carries the start of the next step through loops and nesting. A loop is expanded by parsing its
// steps again on each pass.
class Parser {
public:
    explicit Parser(const std::string& origin) { sequence_.origin = origin; }

    // Keys are checked in the file's order, but steps are parsed only after name and description,
    // whatever their position.
    Sequence Parse(const Json& root)
    {
        if (!root.is_object())
            Fail("", "the file holds no JSON object");
        for (const auto& [key, value] : root.items()) {
            if (key == "name")
                sequence_.name = Text(value, "name");
            else if (key == "description")
                sequence_.description = Text(value, "description");
            else if (key != "steps")
                Fail("", "unknown key '" + key + "' (name, description, steps)");
        }
        if (!root.contains("name"))
            Fail("", "the sequence has no name");
        if (!root.contains("steps"))
            Fail("", "the sequence has no steps");
        // Top-level steps are depth 0.
        Steps(root["steps"], "steps", 0);
        if (sequence_.steps.empty())
            Fail("steps", "nothing to play");
        // The total length is the end time of the last step.
        sequence_.seconds = time_;
        return std::move(sequence_);
    }

private:
    // Prefixes the file's origin and, when given, the place in the JSON, e.g. "seq.json:
    // steps[2].seconds: must be text".
    [[noreturn]] void Fail(const std::string& where, const std::string& what) const
    {
        orvo::rhy::Fail(ORVORHY_E_SEQUENCE, sequence_.origin + ": " + (where.empty() ? "" : where + ": ") + what);
    }

    std::string Text(const Json& value, const std::string& where) const
    {
        if (!value.is_string())
            Fail(where, "must be text");
        return value.get<std::string>();
    }

    // true and false are taken as 1 and 0. NaN and infinity cannot come from JSON text, but a
    // non-finite value is still refused.
    double Number(const Json& value, const std::string& where) const
    {
        if (value.is_boolean())
            return value.get<bool>() ? 1.0 : 0.0;
        if (!value.is_number())
            Fail(where, "must be a number");
        const double number = value.get<double>();
        if (!std::isfinite(number))
            Fail(where, "must be a finite number");
        return number;
    }

    // When seconds is missing, otherwise is used if it is above 0; a rhythm step passes 0, so its
    // seconds are required.
    double Seconds(const Json& step, const std::string& where, double otherwise) const
    {
        if (!step.contains("seconds")) {
            if (otherwise > 0.0)
                return otherwise;
            Fail(where, "needs seconds");
        }
        const double seconds = Number(step["seconds"], where + ".seconds");
        // The negated test also refuses NaN. Example: 0 and 3600.5 fail, 3600 passes.
        if (!(seconds > 0.0 && seconds <= kMaxStepSeconds))
            Fail(where + ".seconds", "must lie above 0 and at most 3600");
        return seconds;
    }

    void Steps(const Json& steps, const std::string& where, int depth)
    {
        if (!steps.is_array())
            Fail(where, "must be a list of steps");
        // Each loop adds one to depth, so eight nested loops pass and a ninth fails.
        if (depth > kMaxDepth)
            Fail(where, "loops nest deeper than 8");
        for (size_t i = 0; i < steps.size(); ++i)
            StepAt(steps[i], where + "[" + std::to_string(i) + "]", depth);
    }

    // Counts what the loops expand to, so that nested loops of nothing cannot
    // keep the reader busy.
    void Expand(const std::string& where)
    {
        // Called once per step or mark and once per loop pass. Example: repeat 3 over two steps
        // counts 1 for the loop step, 3 passes and 6 steps, which makes 10.
        if (++expanded_ > kMaxExpanded)
            Fail(where, "the loops expand to more than 100000 steps, marks and passes");
    }

    void StepAt(const Json& step, const std::string& where, int depth)
    {
        Expand(where);
        if (!step.is_object())
            Fail(where, "a step is an object");
        // Each contains gives 0 or 1, so exactly one of the four keys must be present.
        const int kinds =
            step.contains("rhythm") + step.contains("function") + step.contains("mark") + step.contains("repeat");
        if (kinds != 1)
            Fail(where, "a step has one of rhythm, function, mark or repeat");
        if (step.contains("mark"))
            return Mark(step, where);
        if (step.contains("repeat"))
            return Repeat(step, where, depth);
        // Without its own label, a step takes the text of the most recent mark before it.
        Step parsed = step.contains("rhythm") ? Rhythm(step, where) : Function(step, where);
        if (step.contains("label"))
            parsed.label = Text(step["label"], where + ".label");
        else
            parsed.label = lastMark_;
        parsed.start = time_;
        time_ += parsed.seconds;
        // Checked after adding, so the step that crosses 24 hours is refused. Example: at 86399 s,
        // a 2 s step reaches 86401 s and fails.
        if (time_ > kMaxSequenceSeconds)
            Fail(where, "the sequence runs longer than 24 hours");
        // Checked before storing, so the 10001st step is refused.
        if (sequence_.steps.size() >= kMaxSteps)
            Fail(where, "more than 10000 steps");
        parsed.effective = Effective(parsed);
        sequence_.steps.push_back(std::move(parsed));
    }

    // A mark takes no time: it records the current time_ and becomes the label of the steps after
    // it that have none.
    void Mark(const Json& step, const std::string& where)
    {
        for (const auto& [key, value] : step.items())
            if (key != "mark")
                Fail(where, "a mark takes no '" + key + "'");
        lastMark_ = Text(step["mark"], where + ".mark");
        sequence_.marks.push_back(SequenceMark{time_, lastMark_});
    }

    // Each pass parses the same JSON list again, so its steps are stored once per pass with later
    // start times.
    void Repeat(const Json& step, const std::string& where, int depth)
    {
        for (const auto& [key, value] : step.items())
            if (key != "repeat" && key != "steps")
                Fail(where, "a loop takes repeat and steps, not '" + key + "'");
        const double times = Number(step["repeat"], where + ".repeat");
        // 2.5, 0 and 1001 are refused. A boolean true counts as 1 through Number.
        if (!(times >= 1 && times <= kMaxRepeat) || times != std::floor(times))
            Fail(where + ".repeat", "must be a whole number 1..1000");
        if (!step.contains("steps"))
            Fail(where, "a loop needs steps");
        // The pass count comes from the checked times. The depth limit is applied again on every
        // pass.
        for (int pass = 0; pass < static_cast<int>(times); ++pass) {
            Expand(where);
            Steps(step["steps"], where + ".steps", depth + 1);
        }
    }

    // As the file gives it: a number, or the word of a setting with words.
    static void AddParameter(Step& step, const std::string& name, const Json& value)
    {
        // Words stay words and booleans stay true or false, while numbers go through FormatNumber.
        // The text thus shows the values as the file wrote them, e.g. "bpm=80,
        // qt_correction=bazett".
        const std::string text = value.is_string()    ? value.get<std::string>()
                                 : value.is_boolean() ? (value.get<bool>() ? "true" : "false")
                                                      : FormatNumber(value.get<double>());
        step.parameters += (step.parameters.empty() ? "" : ", ") + name + "=" + text;
    }

    // A word of a setting with words becomes its position in the nullptr-ended list, e.g.
    // "fridericia" gives 2. A number is also accepted, and its range is checked later by
    // SetSetting.
    double SettingValue(const SettingRow& setting, const Json& value, const std::string& where) const
    {
        if (value.is_string() && setting.choices != nullptr) {
            for (int i = 0; setting.choices[i] != nullptr; ++i)
                if (value.get<std::string>() == setting.choices[i])
                    return i;
            Fail(where, "'" + value.get<std::string>() + "' is not one of its words");
        }
        return Number(value, where);
    }

    Step Rhythm(const Json& json, const std::string& where)
    {
        Step step;
        step.name = Text(json["rhythm"], where + ".rhythm");
        step.rhythm = FindRhythm(step.name);
        if (step.rhythm < 0)
            Fail(where, "unknown rhythm '" + step.name + "'");
        // File keys overwrite the rhythm's defaults one by one, in file order.
        step.settings = DefaultSettings(step.rhythm);
        step.seconds = Seconds(json, where, 0.0);
        for (const auto& [key, value] : json.items()) {
            // label is read later by StepAt.
            if (key == "rhythm" || key == "seconds" || key == "label")
                continue;
            if (key == "artifacts") {
                Artifacts(step, value, where + ".artifacts");
                continue;
            }
            const SettingRow* setting = FindSetting(key);
            if (setting == nullptr)
                Fail(where, "unknown setting '" + key + "' for rhythm " + step.name);
            const double number = SettingValue(*setting, value, where + "." + key);
            // A RhythmError from SetSetting's range or whole-number check is raised again with the
            // step's place in the file.
            try {
                SetSetting(step.settings, key, number);
            } catch (const RhythmError& error) {
                Fail(where, error.what());
            }
            AddParameter(step, key, value);
        }
        return step;
    }

    // Every artifact must fit inside its step. Each one adds "type amplitude mV" to the step's
    // parameter text.
    void Artifacts(Step& step, const Json& list, const std::string& where) const
    {
        if (!list.is_array())
            Fail(where, "must be a list");
        for (size_t i = 0; i < list.size(); ++i) {
            const std::string at = where + "[" + std::to_string(i) + "]";
            const Json& item = list[i];
            if (!item.is_object() || !item.contains("type"))
                Fail(at, "an artifact is an object with a type");
            const std::string type = Text(item["type"], at + ".type");
            ArtifactPlan artifact{FindArtifactKind(type.c_str()), 0.0, step.seconds, 0.1, 0.0};
            if (artifact.kind < 0)
                Fail(at, "unknown artifact '" + type + "'");
            for (const auto& [key, value] : item.items()) {
                if (key == "type")
                    continue;
                const double number = Number(value, at + "." + key);
                if (key == "amplitude_mv")
                    artifact.amplitude = number;
                else if (key == "frequency_hz")
                    artifact.frequency = number;
                else if (key == "start_s")
                    artifact.start = number;
                else if (key == "seconds")
                    artifact.seconds = number;
                else
                    Fail(at, "unknown key '" + key + "' (type, amplitude_mv, frequency_hz, start_s, seconds)");
            }
            // Without seconds, an artifact runs to the end of the step. Example: in a 10 s step,
            // start_s 4 gives 6 s.
            if (!item.contains("seconds"))
                artifact.seconds = step.seconds - artifact.start;
            // The 1e-9 slack lets start + seconds equal the step length despite rounding.
            if (!(artifact.start >= 0.0 && artifact.seconds > 0.0 &&
                  artifact.start + artifact.seconds <= step.seconds + 1e-9))
                Fail(at, "must lie within the step (start_s and seconds)");
            try {
                // The checked frequency returned here is the one stored.
                artifact.frequency = CheckedArtifactFrequency(artifact.kind, artifact.amplitude, artifact.frequency);
            } catch (const RhythmError& error) {
                Fail(at, error.what());
            }
            step.parameters += std::string(step.parameters.empty() ? "" : ", ") + type + " " +
                               FormatNumber(artifact.amplitude) + " mV";
            step.artifacts.push_back(artifact);
        }
    }

    Step Function(const Json& json, const std::string& where)
    {
        Step step;
        step.isFunction = true;
        step.name = Text(json["function"], where + ".function");
        step.function = FindFunction(step.name);
        if (step.function == nullptr)
            Fail(where, "unknown function '" + step.name + "' (docs/sequences.md lists them)");
        // Stays 0 when no index parameter is given, which matches the 0 added below.
        int index = 0;
        for (const auto& [key, value] : json.items()) {
            if (key == "function" || key == "seconds" || key == "label")
                continue;
            const FunctionParameter* parameter = FindFunctionParameter(key);
            if (parameter == nullptr)
                Fail(where, "unknown parameter '" + key + "' for function " + step.name);
            // An empty text means the parameter fits this function; otherwise the text is the
            // error.
            const std::string mismatch = ParameterMismatch(*step.function, *parameter);
            if (!mismatch.empty())
                Fail(where + "." + key, mismatch);
            const double number = Number(value, where + "." + key);
            // Example: a whole-number parameter given 2.5 is refused even when 2.5 is in range.
            if (!(number >= parameter->minimum && number <= parameter->maximum) ||
                (parameter->whole && number != std::floor(number)))
                Fail(where + "." + key, FormatNumber(number) + " is outside " + FormatNumber(parameter->minimum) +
                                            ".." + FormatNumber(parameter->maximum) +
                                            (parameter->whole ? " (whole numbers)" : ""));
            if (key == "special_waveform" || key == "ane20000_lead")
                index = static_cast<int>(number);
            step.values.emplace_back(parameter, number);
            AddParameter(step, key, value);
        }
        // liborvo's reset keeps the last table selection: a step that names
        // none plays the first waveform (whose pass its length is), not the
        // one a step before it chose.
        const std::string table = step.function->table;
        // A table named ane20000 is indexed by ane20000_lead; any other table by special_waveform.
        const char* indexName = table == "ane20000" ? "ane20000_lead" : "special_waveform";
        const bool named = std::any_of(step.values.begin(), step.values.end(),
                                       [&](const auto& v) { return std::string(v.first->name) == indexName; });
        // Only functions with a table get the index added.
        if (!table.empty() && !named)
            step.values.emplace_back(FindFunctionParameter(indexName), 0.0);
        const double pass = TablePassSeconds(*step.function, index);
        // The index is checked only when the function has a table.
        if (step.function->table[0] != '\0' && pass <= 0.0)
            Fail(where, "no waveform " + std::to_string(index) + " in that table");
        // Without seconds, the step lasts one pass of the waveform. When pass is not above 0,
        // seconds are required.
        step.seconds = Seconds(json, where, pass);
        return step;
    }

    // A rhythm step: every setting its rhythm uses. A function step: what it
    // was given, and the defaults of its signal's size and rate, or of its
    // table's index, when not given.
    static std::string Effective(const Step& step)
    {
        // The effective text is built separately from parameters, which keeps the file's wording.
        std::string text;
        const auto add = [&](const std::string& name, double value) {
            text += (text.empty() ? "" : ", ") + name + "=" + FormatNumber(value);
        };
        if (!step.isFunction) {
            // Rows are listed in table order, and only those the rhythm uses. Values are read
            // through the member pointer.
            for (const SettingRow& setting : SettingRows())
                if (UsesSetting(step.rhythm, setting.name))
                    add(setting.name, step.settings.*setting.field);
            return text;
        }
        for (const auto& [parameter, value] : step.values)
            add(parameter->name, value);
        // A default is added only when its name is not already among the given values.
        for (const auto& preset : FunctionDefaults(*step.function)) {
            const std::string& name = preset.first;
            const bool given = std::any_of(step.values.begin(), step.values.end(),
                                           [&](const auto& v) { return name == v.first->name; });
            if (!given)
                add(name, preset.second);
        }
        return text;
    }

    // The sequence being built; Parse moves it out, so each Parser is used for one parse only.
    Sequence sequence_;
    // Start time in seconds of the next step, advanced by each step stored.
    double time_ = 0.0;
    // Text of the latest mark; a step with no label takes it.
    std::string lastMark_;
    // Steps, marks and loop passes counted so far, against kMaxExpanded.
    size_t expanded_ = 0;
};

// "line L, column C" of a byte offset.
std::string Position(const std::string& text, size_t offset)
{
    size_t line = 1, column = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Arrays and objects nested deeper than a sequence can use are refused before
// the JSON library sees them: it reads and copies them recursively, and a file
// of a few hundred kilobytes nested 100000 deep overflows the stack. Brackets
// inside strings do not count.
void CheckNesting(const std::string& text, const std::string& origin)
{
    // Only the maximum open depth matters. Unbalanced brackets are left to the JSON parser to
    // report.
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skips the escaped character, so \" does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth)
                Fail(ORVORHY_E_SEQUENCE, origin + ": nested deeper than " + std::to_string(kMaxJsonDepth) +
                                             " arrays and objects at " + Position(text, i));
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
}

}  // namespace

Sequence ParseSequence(const std::string& text, const std::string& origin)
{
    CheckNesting(text, origin);
    Json root;
    try {
        root = Json::parse(text);
    } catch (const Json::parse_error& error) {
        // error.byte counts from 1, so one is taken off to get the offset of the bad character; 0
        // stays 0.
        Fail(ORVORHY_E_SEQUENCE, origin + ": not valid JSON at " + Position(text, error.byte > 0 ? error.byte - 1 : 0));
    } catch (const Json::out_of_range&) {
        Fail(ORVORHY_E_SEQUENCE, origin + ": a number too large for a double (beyond 1.8e308)");
    }
    // Errors here come from Parser::Fail, with the origin and the place in the JSON.
    Sequence sequence = Parser(origin).Parse(root);
    // The hash covers the exact bytes read, so even a whitespace change alters it.
    sequence.sha256 = Sha256Hex(text);
    return sequence;
}

// The path serves as the origin in every error message.
Sequence LoadSequence(const std::string& path)
{
    return ParseSequence(ReadSequenceFile(path), path);
}

}  // namespace orvo::rhy
