// The channel-state command: the device's channel-enable and lead masks.
#include "device/exchange.h"
#include "device/output_stage.h"
#include "device/protocol.h"

namespace {

// One exchange of the 6-byte command; true when the device acknowledged it.
bool ExchangeChannelState(unsigned char direction, const ChannelMasks& masks, unsigned char* reply)
{
    unsigned char command[CHANNEL_STATE_COMMAND_SIZE] = {CC_COMMAND, direction, CC_CHANNEL_STATE};
    command[CHANNEL_STATE_ENABLE_MASK] = masks.enable;
    command[CHANNEL_STATE_LEAD_MASK] = masks.lead;
    return Exchange(command, CHANNEL_STATE_COMMAND_SIZE, reply, REPORT_SIZE) && reply[ACK_INDEX] == FLAG_SET;
}

}  // namespace

bool ReadChannelMasks(ChannelMasks* masks)
{
    unsigned char reply[REPORT_SIZE];
    if (!ExchangeChannelState(CC_READ, ChannelMasks{}, reply))
        return false;
    masks->enable = reply[CHANNEL_STATE_ENABLE_MASK];
    masks->lead = reply[CHANNEL_STATE_LEAD_MASK];
    return true;
}

bool WriteChannelMasks(const ChannelMasks& masks)
{
    unsigned char reply[REPORT_SIZE];
    return ExchangeChannelState(CC_WRITE, masks, reply);
}
