#pragma once

#include "ScriptedCanChannel.h"

#include <cstdint>
#include <string>
#include <vector>

// Replies of a module to the steps the session takes, queued on a scripted channel.
namespace CcpScript {

// CONNECT, EXCHANGE_ID and the upload of the ID text.
void Identify(CScriptedCanChannel& channel, const std::string& id = "ZEL_CAN");
// The replies to the UPLOAD frames of these bytes (5 per frame).
void UploadData(CScriptedCanChannel& channel, const std::vector<uint8_t>& bytes);
// The reply to BUILD_CHECKSUM with a 2-byte checksum.
void Checksum(CScriptedCanChannel& channel, uint16_t checksum);
// The number of frames that download this many bytes (DNLOAD_6, then one DNLOAD).
int DownloadFrames(std::size_t size);
// Frames sent from index on, as hex text.
std::vector<std::string> SentFrom(const CScriptedCanChannel& channel, std::size_t first);

constexpr const char* kDisconnect = "07 -- 01 00 27 00 00 00";

} // namespace CcpScript
