// Composing strips: rhythms one after another, beat-to-beat changes, the
// caller's annotations, settings by name, and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "beat_scoring.h"

namespace {

using namespace orvo::test;

// Unknown names come back as the negative ORVORHY_E_ARGUMENT, not as an index.
int Rhythm(const char* name)
{
    return ORVORhyFindRhythm(name);
}

// Three 10 s steps make a 30 s strip. The second step differs from the first only in bpm.
TEST(Strip, RhythmsFollowOneAnotherWithALabelWhereItChanges)
{
    StripPtr strip(ORVORhyStripCreate());
    ORVORhySettings fast;
    ASSERT_EQ(ORVORhyDefaultSettings(Rhythm("sinus"), &fast), ORVORHY_OK);
    fast.bpm = 120;
    ASSERT_EQ(ORVORhyAppendRhythm(strip.get(), Rhythm("sinus"), nullptr, 10.0), ORVORHY_OK);
    ASSERT_EQ(ORVORhyAppendRhythm(strip.get(), Rhythm("sinus"), &fast, 10.0), ORVORHY_OK);
    ASSERT_EQ(ORVORhyAppendRhythm(strip.get(), Rhythm("afib_coarse"), nullptr, 10.0), ORVORHY_OK);
    EXPECT_DOUBLE_EQ(ORVORhyStripDuration(strip.get()), 30.0);

    // Code 28 annotations are rhythm labels. Two sinus steps in a row share one label because the
    // rhythm does not change, even though the rate does.
    int labels = 0;
    for (const auto& a : AnnotationsOf(strip.get()))
        if (a.code == 28)
            ++labels;
    EXPECT_EQ(labels, 2) << "(N once for both sinus steps, then (AFIB";

    // The faster step starts with a beat at its start (the slow RR would end
    // later), then keeps its own RR.
    const std::vector<ORVORhyBeat> beats = BeatsOf(strip.get());
    // At 120 bpm the RR is 60 / 120 = 0.5 s. The first beat at or after 10 s must fall exactly on
    // 10 s, and every later beat before 20 s must follow 0.5 s after the one before it.
    for (size_t i = 1; i < beats.size(); ++i) {
        if (beats[i - 1].time < 10.0 && beats[i].time >= 10.0) {
            EXPECT_DOUBLE_EQ(beats[i].time, 10.0);
        } else if (beats[i].time >= 10.0 && beats[i].time < 20.0) {
            EXPECT_NEAR(beats[i].time - beats[i - 1].time, 0.5, 1e-9) << beats[i].time;
        }
    }
}

// Five seconds of default sinus give five beats at 0.16, 1.16, 2.16, 3.16 and 4.16 s, so beat 2 is
// at 2.16 s and its fiducial is at 2.20375 s.
TEST(Strip, BeatsChangeOneByOne)
{
    StripPtr strip(ORVORhyStripCreate());
    ASSERT_EQ(ORVORhyAppendRhythm(strip.get(), Rhythm("sinus"), nullptr, 5.0), ORVORHY_OK);
    ASSERT_EQ(ORVORhyBeatCount(strip.get()), 5);
    ORVORhyBeat beat{};
    ASSERT_EQ(ORVORhyGetBeat(strip.get(), 2, &beat), ORVORHY_OK);
    EXPECT_NEAR(beat.time, 2.16, 1e-9);
    EXPECT_NEAR(beat.fiducial, 2.16 + 0.04375, 1e-9);
    EXPECT_EQ(beat.code, 1);
    EXPECT_NEAR(beat.stDurationMs, 70.0, 1e-9);
    EXPECT_NEAR(beat.tDurationMs, 180.0, 1e-9);

    // The third beat becomes a PVC, earlier and wide, without its P wave.
    beat.time = 1.8;
    beat.code = 5;
    beat.morphology = ORVORHY_QRS_PVC_A;
    beat.qrsDurationMs = 140;
    beat.pWaveMv = 0.0;
    beat.tWaveMv = -0.4;
    // A time of 1.8 s still lies between the neighbours at 1.16 and 3.16 s, so the beat keeps
    // index 2. With a 140 ms QRS its fiducial moves to 1.8 + 0.063 = 1.863 s.
    ASSERT_EQ(ORVORhySetBeat(strip.get(), 2, &beat), ORVORHY_OK) << ORVORhyLastError();
    ORVORhyBeat changed{};
    ASSERT_EQ(ORVORhyGetBeat(strip.get(), 2, &changed), ORVORHY_OK);
    EXPECT_EQ(changed.code, 5);
    EXPECT_NEAR(changed.fiducial, 1.8 + 0.45 * 0.14, 1e-9);
    // The beat annotations are rebuilt from the changed beat, so a code 5 annotation must sit at
    // the new fiducial.
    const auto annotations = AnnotationsOf(strip.get());
    bool found = false;
    for (const auto& a : annotations)
        found |= a.code == 5 && std::fabs(a.onset - changed.fiducial) < 1e-9;
    EXPECT_TRUE(found);

    // One removed, one added by hand at the end of a lengthened strip.
    ASSERT_EQ(ORVORhyRemoveBeat(strip.get(), 4), ORVORHY_OK);
    ASSERT_EQ(ORVORhyExtend(strip.get(), 1.0), ORVORHY_OK);
    beat.time = 5.5;
    ASSERT_EQ(ORVORhyAddBeat(strip.get(), &beat), ORVORHY_OK) << ORVORhyLastError();
    ASSERT_EQ(ORVORhyBeatCount(strip.get()), 5);
    ASSERT_EQ(ORVORhyGetBeat(strip.get(), 4, &changed), ORVORHY_OK);
    EXPECT_DOUBLE_EQ(changed.time, 5.5);
    beat.time = 6.0;
    EXPECT_EQ(ORVORhyAddBeat(strip.get(), &beat), ORVORHY_E_RANGE) << "beyond the strip";
}

// Three seconds of sinus give a label and beats at about 0.2, 1.2 and 2.2 s. The note at 1.5 s is
// sorted among them at index 3. An onset of 3.5 s lies past the 3 s end and is refused.
TEST(Strip, CallersNotesAreListedWithTheBeats)
{
    StripPtr strip(ORVORhyStripCreate());
    ASSERT_EQ(ORVORhyAppendRhythm(strip.get(), Rhythm("sinus"), nullptr, 3.0), ORVORHY_OK);
    ORVORecAnnotation note{};
    note.onset = 1.5;
    note.code = 22;
    std::strcpy(note.text, "tall T from here");
    ASSERT_EQ(ORVORhyAddAnnotation(strip.get(), &note), ORVORHY_OK);
    const auto annotations = AnnotationsOf(strip.get());
    ASSERT_EQ(annotations.size(), 5u);  // label, beats at 0.2 and 1.2 s, the note, a beat at 2.2 s
    EXPECT_EQ(annotations[3].code, 22);
    EXPECT_STREQ(annotations[3].text, "tall T from here");
    note.onset = 3.5;
    EXPECT_EQ(ORVORhyAddAnnotation(strip.get(), &note), ORVORHY_E_RANGE);
}

// For every named setting, the vt default must lie within range, the maximum must be accepted, and
// maximum + 1 must be refused without changing the value. After the loop every setting holds its
// maximum, which is why seed reads 2^31 − 1.
TEST(Settings, NamesReachTheFieldsAndRangesAreChecked)
{
    ASSERT_GE(ORVORhySettingCount(), 30);
    ORVORhySettings settings;
    ASSERT_EQ(ORVORhyDefaultSettings(Rhythm("vt"), &settings), ORVORHY_OK);
    EXPECT_EQ(settings.bpm, 180.0);
    for (int i = 0; i < ORVORhySettingCount(); ++i) {
        ORVORhySettingInfo info{};
        ASSERT_EQ(ORVORhyGetSettingInfo(i, &info), ORVORHY_OK);
        double value = 0.0;
        ASSERT_EQ(ORVORhyGetSetting(&settings, info.name, &value), ORVORHY_OK) << info.name;
        EXPECT_GE(value, info.minimum) << info.name << ": the defaults are within range";
        EXPECT_LE(value, info.maximum) << info.name;
        ASSERT_EQ(ORVORhySetSetting(&settings, info.name, info.maximum), ORVORHY_OK) << info.name;
        EXPECT_EQ(ORVORhySetSetting(&settings, info.name, info.maximum + 1.0), ORVORHY_E_RANGE) << info.name;
        ASSERT_EQ(ORVORhyGetSetting(&settings, info.name, &value), ORVORHY_OK);
        EXPECT_EQ(value, info.maximum) << info.name << ": a refused value changes nothing";
    }
    EXPECT_EQ(settings.seed, 2147483647.0);
    EXPECT_EQ(ORVORhySetSetting(&settings, "bmp", 60), ORVORHY_E_ARGUMENT);
    EXPECT_NE(std::string(ORVORhyLastError()).find("bmp"), std::string::npos);
    EXPECT_EQ(ORVORhySetSetting(&settings, "conduction", 2.5), ORVORHY_E_RANGE) << "a whole number";
}

// A bpm of 400 lies above the 350 limit. The refused append must leave the strip empty at 0 s.
TEST(Strip, RefusesWhatItCannotMake)
{
    StripPtr strip(ORVORhyStripCreate());
    ORVORhySettings settings;
    ASSERT_EQ(ORVORhyDefaultSettings(Rhythm("sinus"), &settings), ORVORHY_OK);
    settings.bpm = 400;
    EXPECT_EQ(ORVORhyAppendRhythm(strip.get(), Rhythm("sinus"), &settings, 10.0), ORVORHY_E_RANGE);
    EXPECT_EQ(ORVORhyStripDuration(strip.get()), 0.0) << "nothing appended";
    EXPECT_EQ(ORVORhyAppendRhythm(strip.get(), Rhythm("sinus"), nullptr, 0.0), ORVORHY_E_RANGE);
    EXPECT_EQ(ORVORhyAppendRhythm(strip.get(), 999, nullptr, 1.0), ORVORHY_E_ARGUMENT);
    EXPECT_EQ(ORVORhyAppendRhythm(nullptr, 0, nullptr, 1.0), ORVORHY_E_ARGUMENT);
    EXPECT_EQ(ORVORhyFindRhythm("sinus rhythm"), ORVORHY_E_ARGUMENT);
    EXPECT_EQ(ORVORhyRhythmName(-1), nullptr);
    ASSERT_EQ(ORVORhyAppendRhythm(strip.get(), Rhythm("sinus"), nullptr, 1.0), ORVORHY_OK);
    // The buffer holds 2000 samples, but a count of 1001 is still refused because it must match
    // the 1000 that SampleCount gives for 1 s at 1000 samples/s.
    std::vector<double> samples(2000);
    EXPECT_EQ(ORVORhySampleCount(strip.get(), 1000.0), 1000);
    EXPECT_EQ(ORVORhyRender(strip.get(), 1000.0, samples.data(), nullptr, 1001), ORVORHY_E_ARGUMENT);
    EXPECT_EQ(ORVORhyRender(strip.get(), 50.0, samples.data(), nullptr, 10), ORVORHY_E_RANGE);
    ORVORhyBeat beat{};
    // The 1 s strip has one beat, so index 7 is out of range.
    EXPECT_EQ(ORVORhyGetBeat(strip.get(), 7, &beat), ORVORHY_E_ARGUMENT);
}

// A rate of 0 leaves the rate to the player. Asking it to start output with no output function set
// must fail with ORVORHY_E_DEVICE. Without starting, Play returns the loaded sample count: 10 s ×
// 40000 = 400000.
TEST(Strip, PlayRefusesWhatLiborvoCannotTake)
{
    StripPtr strip(ORVORhyStripCreate());
    ASSERT_EQ(ORVORhyAppendRhythm(strip.get(), Rhythm("sinus"), nullptr, 10.0), ORVORHY_OK);
    ORVORhyPlayOptions options;
    ORVORhyDefaultPlayOptions(&options);
    options.maxSamples = 5000;  // 10 s do not fit even at 1000 samples/s
    EXPECT_EQ(ORVORhyPlay(strip.get(), &options), ORVORHY_E_TOO_LONG);
    options.maxSamples = 0;
    options.rate = 50.0;
    EXPECT_EQ(ORVORhyPlay(strip.get(), &options), ORVORHY_E_RANGE);
    options.rate = 0.0;
    options.startOutput = 1;
    EXPECT_EQ(ORVORhyPlay(strip.get(), &options), ORVORHY_E_DEVICE) << "no device to start";
    EXPECT_NE(std::string(ORVORhyLastError()).find("ORVOSetOutputFunction"), std::string::npos);
    options.startOutput = 0;
    EXPECT_EQ(ORVORhyPlay(strip.get(), &options), 400000) << "loaded without a device, at 40000 samples/s";
}

}  // namespace
