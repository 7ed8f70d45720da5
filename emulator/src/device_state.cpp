/*
 * Builds the device's state at power-up from the configuration and reads fields out of its stored
 * reports. initialDeviceState joins the volatile power-up state with a non-volatile part holding
 * the identity page and hwInfo2; powerUpState alone is reused on replug, so stored pages survive.
 */
#include "device_state.h"

#include "bytes.h"
#include "protocol.h"

namespace orvo::sim {

namespace p = protocol;

// Output mode off and the default sample rate; every other field keeps its default.
VolatileState powerUpState(const SimulatorConfig& config) {
    VolatileState state;
    state.outputStage[p::kOutputModeIndex] = p::kModeOff;
    putU16(state.outputStage.data() + p::kSampleRateIndex, p::kDefaultSampleRate);
    state.masks.enable = config.enableMask;
    state.masks.lead = config.leadMask;
    return state;
}

// Bytes not set here stay zero.
static Report buildIdentityPage(const SimulatorConfig& config) {
    Report page{};
    page[p::kPageMakerIndex] = p::kMakerLetter;
    page[p::kPageModelCodeIndex] = uint8_t(config.modelCode[0]);
    page[p::kPageModelCodeIndex + 1] = uint8_t(config.modelCode[1]);
    page[p::kPageHexCodeIndex] = config.hexCode[0];
    page[p::kPageHexCodeIndex + 1] = config.hexCode[1];
    page[p::kPageSerialPrefixIndex] = config.serialPrefix;
    putU16(page.data() + p::kPageSerialNumberIndex, config.serialNumber);
    for (size_t i = 0; i < p::kPageHwInfoCount; ++i) page[p::kPageHwInfoIndex + i] = config.hwInfo[i];
    return page;
}

DeviceState initialDeviceState(const SimulatorConfig& config) {
    DeviceState state;
    state.live = powerUpState(config);
    state.stored.pages[p::kIdentityPageNumber] = buildIdentityPage(config);
    state.stored.hwInfo2 = config.hwInfo2;
    return state;
}

uint8_t outputMode(const VolatileState& state) { return state.outputStage[p::kOutputModeIndex]; }

uint16_t sampleRate(const VolatileState& state) { return getU16(state.outputStage.data() + p::kSampleRateIndex); }

// at() throws when the page is missing; initialDeviceState always stores it.
const Report& identityPage(const NonVolatileState& state) { return state.pages.at(p::kIdentityPageNumber); }

// Example: 300 uploaded samples with info giving 256 are cut to 256; info giving 400 appends 100
// zero samples; without info all 300 are returned.
std::vector<PlayedSample> uploadedPeriod(const VolatileState& state) {
    std::vector<PlayedSample> period = state.uploaded;
    // Samples never uploaded read as zero bytes, as the host pads its last packet.
    if (state.haveWaveformInfo)
        period.resize(getU16(state.waveformInfo.data() + p::kInfoSamplesIndex), PlayedSample{0, 0});
    return period;
}

}  // namespace orvo::sim
