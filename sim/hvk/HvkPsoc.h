// The PSoC microcontroller on an adapter's inter-IC bus, reached with the
// TOOLBOX ISTWI tool (tool 3), and the bootloader it runs (sim/README.md,
// "PSoC and its bootloader").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/hvk/HvkSim.h"

namespace hvksim {

// Answers one ISTWI request: the 28-byte reply (at most `replyRoom`) into
// `reply`, data into the exchange's data-in buffer (never past it) with the
// bytes delivered in *transferred. A change of the bootloader's state marks
// the session unsaved; a bus reservation the session takes is its own.
void answerIstwi(Session& s, Json& adapter, const MpiExchange& x,
                 const std::optional<FaultEffect>& fault, uint8_t* reply, uint32_t replyRoom,
                 uint32_t* replyLength, uint32_t* transferred);
// Lets go of the PSoC bus reservations the session took and kept, as the
// driver does when the process that holds them ends.
void endPsocReservations(Session& s);
// Checks an adapter's `images.psoc` as a scenario or state gives it; throws
// ScenarioError naming the member.
void checkPsoc(const Json& adapter, const std::string& at);
// The transcript's view of an ISTWI request: the action, the device address
// word, the lengths and, for a write that starts a bootloader packet, the
// packet's command byte (never the data it carries). The action is the
// fault rules' opcode.
void describeIstwi(const MpiExchange& x, TranscriptLine& line, CallKey* key);

// The bootloader behind the channel, on its own: bytes in, bytes out. Kept
// in the adapter's `images.psoc.bootloader` member.
class PsocBootloader {
  public:
    explicit PsocBootloader(Json& psoc) : psoc_(psoc) {}
    // Takes bytes written to the device; returns whether its state changed.
    bool write(const uint8_t* data, size_t n);
    // Bytes read from the device: the pending answer, then 0xFF (an idle
    // bus) once it is used up.
    bool read(uint8_t* data, size_t n);

  private:
    void packet(uint8_t command, const std::vector<uint8_t>& data);
    void answer(uint8_t status, const std::vector<uint8_t>& data = {});
    Json& psoc_;
};

// The checksum of a bootloader packet's bytes (start byte to the last data
// byte) of either kind, as the bootloader checks it.
uint16_t psocPacketChecksum(const uint8_t* bytes, size_t n, unsigned type);

}  // namespace hvksim
