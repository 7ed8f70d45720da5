/*
 * Generates bash and zsh completion scripts from the command table. Each command's help text
 * supplies its options, and the first word of its usage line decides what its first argument
 * completes to: function names, command names, literal words or files. CaseLines turns WordsOf's
 * result into one shell case branch per command. BashScript and ZshScript wrap those branches in a
 * function that skips global options and their values to find the command word.
 */
#include "orvoctl/completion.h"

#include <regex>
#include <set>
#include <vector>

#include "orvoctl/command_table.h"
#include "orvoctl/errors.h"
#include "orvoctl/function_table.h"
#include "orvoctl/help_texts.h"

namespace orvoctl {

namespace {

// The global options that take a value (the word after them is no command).
const char* const kValueOptions = "--port --serial --path-format --lock-dir";

// One command's completion data; firstWords and options are single space-separated strings ready
// to paste into a shell word list.
struct CommandWords {
    std::string name;
    std::string firstWords;  // completions of the first word after the command
    bool files = false;      // the first word may also be a file
    std::string options;     // every option of its --help
};

// The std::set makes the words sorted and free of duplicates, joined by single spaces.
std::string Joined(const std::set<std::string>& words)
{
    std::string text;
    for (const auto& word : words)
        text += (text.empty() ? "" : " ") + word;
    return text;
}

std::string OptionsOf(const std::string& help)
{
    std::set<std::string> options;
    // An option must start the text or follow whitespace or a comma, so '-j, --json' yields both,
    // while a hyphen inside a prose word is skipped; a long option needs at least two characters
    // after its dashes.
    const std::regex option("(^|[\\s,])(--[a-z][a-z-]+|-[a-z])\\b");
    for (auto it = std::sregex_iterator(help.begin(), help.end(), option); it != std::sregex_iterator(); ++it)
        options.insert((*it)[2]);
    return Joined(options);
}

std::string FunctionNames()
{
    std::set<std::string> names;
    for (const auto& function : OutputFunctions())
        if (function.code != 0)
            names.insert(function.name);
    return Joined(names);
}

std::string CommandNames()
{
    std::set<std::string> names;
    for (const auto& command : Commands())
        names.insert(command.name);
    return Joined(names);
}

// The first word of a command's usage line says what comes first: NAME (an
// output function), words joined by '|', COMMAND, or a file.
CommandWords WordsOf(const CommandRow& row)
{
    CommandWords words{row.name, "", false, OptionsOf(row.help({}))};
    const std::string usage = row.usage;
    const size_t start = usage.find(' ');
    // Takes the word after the command name, e.g. NAME in a usage such as 'play NAME [OPTIONS]'; a
    // bracketed first argument such as '[on|off]' loses its brackets next.
    std::string first =
        start == std::string::npos ? "" : usage.substr(start + 1, usage.find(' ', start + 1) - start - 1);
    if (!first.empty() && first.front() == '[')
        first = first.substr(1, first.find(']') - 1);
    // With an option first, or nothing at all, the command completes only its options.
    if (first.empty() || first.front() == '-')
        return words;
    // bar is clamped to the end so the last piece is handled too: for 'on|off' the pieces are 'on'
    // (bar 2) and 'off' (bar 6), and from then becomes 7, ending the loop.
    for (size_t from = 0; from <= first.size();) {
        const size_t bar = std::min(first.find('|', from), first.size());
        const std::string word = first.substr(from, bar - from);
        // NAME and COMMAND expand to the full lists, a piece starting with a lowercase letter or
        // digit is offered as written, and anything else, such as FILE, means files.
        if (word == "NAME")
            words.firstWords += " " + FunctionNames();
        else if (word == "COMMAND")
            words.firstWords += " " + CommandNames();
        else if (word.find_first_of("abcdefghijklmnopqrstuvwxyz0123456789") == 0)
            words.firstWords += " " + word;
        else
            words.files = true;
        from = bar + 1;
    }
    // Every piece was added with a leading space; this drops the first one.
    if (!words.firstWords.empty())
        words.firstWords.erase(0, 1);
    return words;
}

std::vector<CommandWords> AllWords()
{
    std::vector<CommandWords> all;
    for (const auto& row : Commands())
        all.push_back(WordsOf(row));
    return all;
}

// One "NAME) ... ;;" line per command: its first words, its options and
// whether it takes files, in the shell's own quoting.
std::string CaseLines(const std::string& wordsOpen, const std::string& optionsOpen, const std::string& close)
{
    std::string cases;
    // Each branch sets the shell variables between the given openers and closers, e.g. for bash:
    // NAME) words="..." options="..." files=0 ;;
    for (const auto& c : AllWords())
        cases += "    " + c.name + ") " + wordsOpen + c.firstWords + optionsOpen + c.options + close +
                 " files=" + (c.files ? "1" : "0") + " ;;\n";
    return cases;
}

std::string BashScript()
{
    // COMP_WORDS[0] is orvoctl, so the scan starts at 1; kValueOptions is wrapped in spaces so the
    // pattern matches whole options only, and a match skips the option's value too.
    const std::string cases = CaseLines("words=\"", "\" options=\"", "\"");
    return "# bash completion of orvoctl, written by orvoctl completion bash:\n"
           "#   source <(orvoctl completion bash)\n"
           "_orvoctl() {\n"
           "  local cur=\"${COMP_WORDS[COMP_CWORD]}\" command=\"\" i words=\"\" options=\"\" files=0\n"
           "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
           "    case \" " +
           std::string(kValueOptions) +
           " \" in\n"
           "      *\" ${COMP_WORDS[i]} \"*) ((i++)); continue ;;\n"
           "    esac\n"
           "    [[ ${COMP_WORDS[i]} == -* ]] || { command=${COMP_WORDS[i]}; break; }\n"
           "  done\n"
           "  if [[ -z $command ]]; then\n"
           "    COMPREPLY=($(compgen -W \"" +
           CommandNames() + " " + OptionsOf(GlobalOptionsHelp()) +
           "\" -- \"$cur\"))\n"
           "    return\n"
           "  fi\n"
           "  case $command in\n" +
           cases +
           "  esac\n"
           "  if [[ $cur == -* ]]; then\n"
           "    COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
           "  else\n"
           "    COMPREPLY=($(compgen -W \"$words\" -- \"$cur\"))\n"
           "    ((files)) && COMPREPLY+=($(compgen -f -- \"$cur\"))\n"
           "  fi\n"
           "}\n"
           "complete -o filenames -F _orvoctl orvoctl\n";
}

std::string ZshScript()
{
    // zsh's words array starts at 1 with orvoctl, so the scan starts at 2; the closing lines call
    // the function directly when zsh autoloads the file and register it with compdef when it is
    // sourced.
    const std::string cases = CaseLines("firsts=(", ") options=(", ")");
    return "#compdef orvoctl\n"
           "# zsh completion of orvoctl, written by orvoctl completion zsh: save it as _orvoctl\n"
           "# in a folder of $fpath, or source it after compinit.\n"
           "_orvoctl() {\n"
           "  local command=\"\" i files=0\n"
           "  local -a firsts options\n"
           "  for ((i = 2; i < CURRENT; i++)); do\n"
           "    if [[ \" " +
           std::string(kValueOptions) +
           " \" == *\" ${words[i]} \"* ]]; then\n"
           "      ((i++)); continue\n"
           "    fi\n"
           "    [[ ${words[i]} == -* ]] || { command=${words[i]}; break; }\n"
           "  done\n"
           "  if [[ -z $command ]]; then\n"
           "    compadd -- " +
           CommandNames() + " " + OptionsOf(GlobalOptionsHelp()) +
           "\n"
           "    return\n"
           "  fi\n"
           "  case $command in\n" +
           cases +
           "  esac\n"
           "  if [[ $PREFIX == -* ]]; then\n"
           "    compadd -- $options\n"
           "  else\n"
           "    compadd -- $firsts\n"
           "    ((files)) && _files\n"
           "  fi\n"
           "}\n"
           "if [[ $zsh_eval_context[-1] == loadautofunc ]]; then\n"
           "  _orvoctl \"$@\"\n"
           "else\n"
           "  compdef _orvoctl orvoctl\n"
           "fi\n";
}

}  // namespace

std::string CompletionScript(const std::string& shell)
{
    if (shell == "bash")
        return BashScript();
    if (shell == "zsh")
        return ZshScript();
    throw UsageError("completion takes bash or zsh, not '" + shell + "'");
}

}  // namespace orvoctl
