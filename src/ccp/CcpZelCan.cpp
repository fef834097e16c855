#include "CcpZelCan.h"

#include "CRCTools.h"
#include "Platform.h"
#include "ReportFile.h"
#include "ServiceParameterBlock.h"
#include "TextFormat.h"
#include "Utf8Text.h"
#include "ZelModuleImage.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace {

void TellError(const std::string& text)
{
    Platform().notices->Notice(NoticeLevel::Error, text);
}

// The notice's own text, then what failed: the step texts gathered by the failed operation.
std::string WithCause(const std::string& text, std::string cause)
{
    for (std::size_t blank = cause.find("\n\n"); blank != std::string::npos; blank = cause.find("\n\n"))
        cause.erase(blank, 1);
    const std::size_t end = cause.find_last_not_of("\n ");
    return end == std::string::npos ? text : text + "\n\n" + cause.substr(0, end + 1);
}

std::string AreaText(const char* step, const ZelMemoryArea& area, uint32_t element)
{
    return Format("%s (Ext=%d Adr=%u)", step, area.extension, element);
}

// Codes of the verified transfers, in the order of their steps.
constexpr ZelStepCodes kReadBlockCodes{-11, -12, -13, -14, -15, -16};
constexpr ZelStepCodes kReadSignalCodes{-17, -18, -19, -20, -21, -22};
constexpr ZelStepCodes kWriteBlockCodes{-5, -6, -7, -8, -9, -10};
constexpr ZelStepCodes kWriteSignalCodes{-12, -13, -14, -15, -16, -17};
constexpr ZelStepCodes kWriteFrameCodes{-20, -21, -22, -23, -24, -25};
constexpr ZelStepCodes kWriteTaskCodes{-30, -31, -32, -33, -34, -35};

constexpr const char* kStoreConfirmedNote =
    "The module's acknowledgement of the store was lost; its checksum shows the configuration";

} // namespace

#define SESSION_FAIL(code, step) Fail((code), (step), __LINE__)

CCcpZelCan::~CCcpZelCan()
{
    Release();
}

std::string CCcpZelCan::WithFaultCause(const std::string& step) const
{
    const std::string cause = m_channel != nullptr ? m_channel->FaultCause() : std::string();
    return cause.empty() ? step : step + " - " + cause;
}

int CCcpZelCan::Fail(int code, const std::string& step, int line)
{
    // A module that refused the command, or a stop by the user, is named after the step; else
    // what the driver knows of the bus.
    const std::string text = m_master != nullptr && !m_master->Refusal().empty() ? step + " - " + m_master->Refusal()
                                                                                : WithFaultCause(step);
    m_cancelled = m_cancelled || (m_master != nullptr && m_master->Cancelled());
    RecordFailedStep(step);
    m_errors.Append(text);
    Report(code, text, line, __FILE__);
    return code;
}

void CCcpZelCan::RecordFailedStep(const std::string& step)
{
    // The first failure names the step; the ones after it only say what it broke off.
    if (!m_failedStep.empty())
        return;
    m_failedStep = step;
    m_failedReplyLost = m_master != nullptr && m_master->ReplyLost();
    m_failedReturnCode = m_master != nullptr ? m_master->ReturnCode() : 0;
}

void CCcpZelCan::Begin()
{
    m_errors.ClearError();
    m_failedStep.clear();
    m_failedReplyLost = false;
    m_failedReturnCode = 0;
    m_cancelled = false;
    m_note.clear();
}

ZelResult CCcpZelCan::ResultOf(int code, int success) const
{
    if (code == success)
        return ZelResult::Success(m_note);
    ZelResult result =
        ZelResult::Failure(m_cancelled ? ZelOutcome::Cancelled : ZelOutcome::Failed, code, m_errors.Text());
    result.step = m_failedStep;
    result.replyLost = m_failedReplyLost;
    result.ccpCode = m_failedReturnCode;
    return result;
}

ZelResult CCcpZelCan::Create(CCanChannel* channel)
{
    Begin();
    if (channel == nullptr)
        return ResultOf(SESSION_FAIL(-2, "Invalid Pointer"));
    Release();
    m_channel = channel;
    m_master.reset(new (std::nothrow) CCcpMaster(channel, m_dtoId, m_croId));
    if (m_master == nullptr)
        return ResultOf(SESSION_FAIL(-1, Format("CCPMaster Failed - DTO=%u CRO=%u", m_dtoId, m_croId)));
    m_master->SetExchangeCheck(m_exchangeCheck);
    ++m_connection;
    return ZelResult::Success();
}

void CCcpZelCan::Release()
{
    // A module out of session ignores DISCONNECT: asking it would only wait out the time-out.
    if (IsConnected())
        EndSession();
    m_master.reset();
    m_channel = nullptr;
    ++m_connection;
}

void CCcpZelCan::SetCcpName(const char* name)
{
    if (name != nullptr)
        m_ccpName = std::string(Utf8Prefix(name, kMaxCcpNameLength));
}

void CCcpZelCan::SetStationAddress(uint16_t address)
{
    m_stationAddress = std::clamp<uint16_t>(address, 1, kMaxStationAddress);
}

void CCcpZelCan::SetExchangeCheck(CCcpMaster::ExchangeCheck check)
{
    m_exchangeCheck = std::move(check);
    if (m_master != nullptr)
        m_master->SetExchangeCheck(m_exchangeCheck);
}

void CCcpZelCan::EndSession()
{
    if (m_master == nullptr)
        return;
    // Also after a stop the module must leave its session, or it would send no measurement frames.
    m_master->SetExchangeCheck({});
    m_master->Disconnect(false);
    m_master->SetExchangeCheck(m_exchangeCheck);
}

void CCcpZelCan::Wait(uint32_t milliseconds)
{
    if (!m_exchangeCheck) {
        Platform().clock->Sleep(milliseconds);
        return;
    }
    // The request is out: the wait runs to its end, a stop takes effect at the next exchange.
    for (uint32_t waited = 0; waited < milliseconds; waited += kWaitSliceMs) {
        Platform().clock->Sleep(std::min(kWaitSliceMs, milliseconds - waited));
        m_exchangeCheck();
    }
}

ZelResult CCcpZelCan::Connect()
{
    Begin();
    return ResultOf(ConnectSteps());
}

int CCcpZelCan::ConnectSteps()
{
    if (m_master == nullptr)
        return SESSION_FAIL(-1, "Error: Invalid Pointer");
    if (m_ccpName.empty())
        return SESSION_FAIL(-2, "Error: CCP Name not defined");
    // Every operation starts here.
    int result = m_master->ConnectAndIdentify(m_stationAddress, m_ccpName, m_connectTimeout);
    std::string failure = m_master->FirstText();
    // A lost reply is asked once more, as for every other command; an absent module costs one
    // time-out more. The attempt that came further (a CONNECT answered) tells the cause.
    if (result < 0 && m_master->ReplyLost() && !m_master->Cancelled()) {
        Report(CCcpMaster::kNoReply, "CONNECT: reply lost - asked again", __LINE__, __FILE__);
        const int first = result;
        result = m_master->ConnectAndIdentify(m_stationAddress, m_ccpName, m_connectTimeout);
        if (result >= 0 || first >= result)
            failure = m_master->FirstText();
    }
    m_cancelled = m_master->Cancelled();
    if (result < 0) {
        const std::size_t end = failure.find_last_not_of('\n') + 1;
        RecordFailedStep(failure.substr(0, end));
        m_errors.Append(WithFaultCause(failure.substr(0, end)) + failure.substr(end));
    } else if (result == 0) {
        RecordFailedStep("CONNECT");
        m_errors.Append("another module answered: ID text " + m_master->IdText());
    }
    return result;
}

bool CCcpZelCan::SetMta(const ZelMemoryArea& area, uint32_t element)
{
    return m_master->SetMta(ZelMemoryMap::kMta, area.extension, element);
}

// The module advances its MTA with every UPLOAD and DNLOAD, so a command whose reply was lost is
// asked again from the SET_MTA on: the same bytes move from or to the same place once more.
int CCcpZelCan::AtElement(const ZelMemoryArea& area, uint32_t element, int setMtaCode, const ElementStep& step)
{
    for (int attempt = 0;; ++attempt) {
        StepOutcome outcome{setMtaCode, "SET_MTA failed"};
        if (SetMta(area, element)) {
            outcome = step();
            if (outcome.code == 1)
                return 1;
        }
        const std::string text = AreaText(outcome.step, area, element);
        if (!m_master->ReplyLost())
            return SESSION_FAIL(outcome.code, text);
        if (attempt == CCcpMaster::kLostReplyRepeats)
            return SESSION_FAIL(outcome.code, text + " - " + kStoppedAnsweringText);
        Report(CCcpMaster::kNoReply, text + " - reply lost, asked again", __LINE__, __FILE__);
    }
}

CCcpZelCan::StepOutcome CCcpZelCan::UploadStep(uint32_t size, uint8_t* into, int code)
{
    return {m_master->Upload(size, into) == 1 ? 1 : code, "UPLOAD failed"};
}

CCcpZelCan::StepOutcome CCcpZelCan::DownloadStep(uint32_t size, const uint8_t* bytes, int code)
{
    return {m_master->Download(size, bytes) == 1 ? 1 : code, "DNLOAD failed"};
}

int CCcpZelCan::Upload(const ZelMemoryArea& area, uint32_t element, uint8_t* into, const ZelStepCodes& codes)
{
    return AtElement(area, element, codes.setMta, [&]() -> StepOutcome {
        if (into == nullptr)
            return {codes.missing, "No record for"};
        return UploadStep(area.size, into, codes.transfer);
    });
}

int CCcpZelCan::Download(const ZelMemoryArea& area, uint32_t element, const uint8_t* bytes, const ZelStepCodes& codes)
{
    return AtElement(area, element, codes.setMta, [&]() -> StepOutcome {
        if (bytes == nullptr)
            return {codes.missing, "No record for"};
        return DownloadStep(area.size, bytes, codes.transfer);
    });
}

int CCcpZelCan::ModuleChecksumOf(const ZelMemoryArea& area, uint32_t element, int setMtaCode, int checksumCode,
                                 uint32_t& checksum)
{
    return AtElement(area, element, setMtaCode, [&]() -> StepOutcome {
        return {m_master->BuildChecksum(area.size, checksum) == 1 ? 1 : checksumCode, "BUILD_CHECKSUM failed"};
    });
}

int CCcpZelCan::Verify(const ZelMemoryArea& area, uint32_t element, const uint8_t* bytes, const ZelStepCodes& codes)
{
    uint32_t moduleChecksum = 0;
    if (const int built = ModuleChecksumOf(area, element, codes.setMtaAgain, codes.checksum, moduleChecksum);
        built != 1)
        return built;
    const uint16_t crc = Crc16Continue(bytes, area.size);
    if (crc == 0 || crc != moduleChecksum)
        return SESSION_FAIL(codes.mismatch, AreaText("Checksum mismatch", area, element));
    if (m_recordProgress)
        m_recordProgress(++m_recordsDone, m_recordsTotal);
    return 1;
}

void CCcpZelCan::StartRecordCount(uint32_t total)
{
    m_recordsDone = 0;
    m_recordsTotal = total;
}

int CCcpZelCan::WriteCount(const ZelMemoryArea& area, uint32_t count)
{
    const auto byte = static_cast<uint8_t>(count);
    return AtElement(area, area.address, -10, [&] { return DownloadStep(area.size, &byte, -11); });
}

ZelResult CCcpZelCan::ReadModuleChecksum(uint16_t* checksum, FailureBox box)
{
    Begin();
    if (checksum == nullptr)
        return ResultOf(SESSION_FAIL(-1, "ReadModuleChecksum: no destination"));
    const int result = ReadModuleChecksumSteps(*checksum);
    if (result < 0 && box == FailureBox::Show && !m_cancelled)
        TellError(WithCause(Format("Error Reading Modul Checksum: %d", result), m_errors.Text()));
    EndSession();
    return ResultOf(result);
}

int CCcpZelCan::ReadModuleChecksumSteps(uint16_t& checksum)
{
    if (m_master == nullptr)
        return SESSION_FAIL(-1, "ReadModuleChecksum: no CCP master");
    if (ConnectSteps() != 1)
        return SESSION_FAIL(-2, "ReadModuleChecksum: connect failed");
    const ZelMemoryArea& area = ZelMemoryMap::kModuleChecksum;
    ByteImage<2> bytes;
    if (const int result = AtElement(area, area.address, -10, [&] { return UploadStep(area.size, bytes.Data(), -11); });
        result != 1)
        return result;
    checksum = bytes.Get<uint16_t>(0);
    return 1;
}

ZelResult CCcpZelCan::ReadImage(CZelModuleImage& image, const SignalCountOf& countOf, ImageParts parts)
{
    Begin();
    int result = ReadImageSteps(image, countOf);
    if (result == 1 && parts == ImageParts::WithTaskList)
        result = ReadTaskListChecksums(image);
    if (result < 0 && !m_cancelled)
        TellError(WithCause(Format("Error Reading Modul Config: %d", result), m_errors.Text()));
    EndSession();
    return ResultOf(result);
}

// A request sets its flag in the header, waits, and reads the flag back: the module clears
// it when it accepts. The handshakes address the header bytes they change, so the address is
// their offset. The five failures have consecutive codes from firstCode on.
int CCcpZelCan::RequestHandshake(const ZelMemoryArea& area, std::size_t flag, uint32_t waitMs, int firstCode,
                                 const char* refused)
{
    // Asking again is harmless: a module that took the request once takes it the same way again.
    uint8_t* request = m_header.Data() + area.address;
    m_header.Data()[flag] = 1;
    if (const int result =
            AtElement(area, area.address, firstCode, [&] { return DownloadStep(area.size, request, firstCode - 1); });
        result != 1)
        return result;
    Wait(waitMs);
    if (const int result =
            AtElement(area, area.address, firstCode - 2, [&] { return UploadStep(area.size, request, firstCode - 3); });
        result != 1)
        return result;
    if (m_header.Data()[flag] == 1) {
        TellError(refused);
        return SESSION_FAIL(firstCode - 4, refused);
    }
    return 1;
}

int CCcpZelCan::RequestLoad()
{
    return RequestHandshake(ZelMemoryMap::kLoadRequest, ZelMemoryMap::kLoadRequestFlag, ZelMemoryMap::kLoadWaitMs,
                            -3, "Modul doesnt accept Read!");
}

int CCcpZelCan::ReadImageSteps(CZelModuleImage& image, const SignalCountOf& countOf)
{
    if (m_master == nullptr)
        return SESSION_FAIL(-1, "ReadConfig: no CCP master");
    if (ConnectSteps() != 1)
        return SESSION_FAIL(-2, "ReadConfig: connect failed");
    if (const int result = RequestLoad(); result != 1)
        return result;
    const ZelMemoryArea& header = ZelMemoryMap::kHeader;
    if (const int result =
            AtElement(header, header.address, -8, [&] { return UploadStep(header.size, m_header.Data(), -9); });
        result != 1)
        return result;

    const ZelMemoryArea& area = ZelMemoryMap::kConfigBlock;
    if (const int result = Upload(area, area.address, image.block.Data(), kReadBlockCodes); result != 1)
        return result;
    const uint32_t count = std::min(countOf(image.block), ZelMemoryMap::kMaxSignals);
    StartRecordCount(1 + count);
    // The module's checksum covers the bytes as it holds them; the takeover clears its own fields.
    if (const int result = Verify(area, area.address, image.block.Data(), kReadBlockCodes); result != 1)
        return result;
    return ReadSignals(image, count);
}

// Frames and task entries cannot be read back, only their checksums: the module builds them over
// the records it loaded, as for the verification of a write.
int CCcpZelCan::ReadTaskListChecksums(CZelModuleImage& image)
{
    const auto checksumsOf = [this](const ZelMemoryArea& area, uint32_t count, int firstCode,
                                    std::vector<uint16_t>& checksums) {
        checksums.assign(count, 0);
        for (uint32_t k = 1; k <= count; ++k) {
            uint32_t checksum = 0;
            if (const int result = ModuleChecksumOf(area, k, firstCode, firstCode - 1, checksum); result != 1)
                return result;
            checksums[k - 1] = static_cast<uint16_t>(checksum);
        }
        return 1;
    };
    const uint32_t frames = std::min<uint32_t>(image.block.FrameCount(), ZelMemoryMap::kMaxCanFrames);
    if (const int result = checksumsOf(ZelMemoryMap::kCanFrame, frames, -23, image.frameChecksums); result != 1)
        return result;
    const uint32_t tasks = std::min<uint32_t>(image.block.TaskCount(), ZelMemoryMap::kMaxTasks);
    if (const int result = checksumsOf(ZelMemoryMap::kTask, tasks, -25, image.taskChecksums); result != 1)
        return result;
    image.taskListRead = true;
    return 1;
}

int CCcpZelCan::ReadSignals(CZelModuleImage& image, uint32_t count)
{
    const ZelMemoryArea& area = ZelMemoryMap::kSignal;
    image.signals.assign(count, CZelSignalRecord{});
    for (uint32_t k = 1; k <= count; ++k) {
        uint8_t* into = image.signals[k - 1].Data();
        if (const int result = Upload(area, k, into, kReadSignalCodes); result != 1)
            return result;
        if (const int result = Verify(area, k, into, kReadSignalCodes); result != 1)
            return result;
    }
    return 1;
}

ZelResult CCcpZelCan::WriteConfig(const CZelWriteImage& image)
{
    Begin();
    m_storeUnacknowledged = false;
    int result = WriteConfigSteps(image);
    EndSession();
    if (result < 0 && m_storeUnacknowledged && !m_cancelled)
        result = ConfirmStoreByChecksum(result, image.checksum);
    if (result < 0 && !m_cancelled)
        TellError(WithCause(Format("Error Writing Modul: %d", result), m_errors.Text()));
    return ResultOf(result);
}

// The module may have stored the configuration and only its answer went missing; its checksum
// over what it keeps shows whether it holds this configuration.
int CCcpZelCan::ConfirmStoreByChecksum(int failure, uint16_t expected)
{
    uint16_t checksum = 0;
    const int read = ReadModuleChecksumSteps(checksum);
    EndSession();
    if (read != 1)
        return failure;
    if (checksum != expected) {
        m_errors.Append("The module's acknowledgement of the store was lost; its checksum shows another configuration");
        return failure;
    }
    // The module holds this configuration: the lost acknowledgement is no failure of the write.
    Begin();
    m_note = kStoreConfirmedNote;
    Report(1, m_note, __LINE__, __FILE__);
    return 1;
}

// The module's checksum covers only the configuration block and the signal records. They go
// last, after the CAN frames and the task entries, so a write cut short anywhere leaves that
// checksum telling the old configuration (or a mix that matches none) and never the new one
// over an incomplete task list. Every count is checked before anything is sent.
int CCcpZelCan::WriteConfigSteps(const CZelWriteImage& image)
{
    if (m_master == nullptr)
        return SESSION_FAIL(-1, "WriteConfig: no CCP master");
    if (ConnectSteps() != 1)
        return SESSION_FAIL(-1, "WriteConfig: connect failed");
    const CZelConfigBlock& counts = image.block;
    if (const int result = CheckCounts(counts); result != 1)
        return result;
    StartRecordCount(1u + counts.SignalCount() + counts.FrameCount() + counts.TaskCount());

    if (const int result = WriteTaskList(image); result != 1)
        return result;
    if (StopRequested())
        return Stopped();
    const ZelMemoryArea& area = ZelMemoryMap::kConfigBlock;
    // The module keeps its own values in the transfer fields; it is always sent zeros there.
    CZelConfigBlock block = image.block;
    block.ClearTransferFields();
    if (const int result = Download(area, area.address, block.Data(), kWriteBlockCodes); result != 1)
        return result;
    if (const int result = Verify(area, area.address, block.Data(), kWriteBlockCodes); result != 1)
        return result;
    if (const int result = WriteSignals(image); result != 1)
        return result;
    if (StopRequested())
        return Stopped();
    return RequestStore();
}

int CCcpZelCan::CheckCounts(const CZelConfigBlock& block)
{
    const struct {
        const ZelMemoryArea& area;
        uint32_t count;
        uint32_t limit;
    } counts[] = {{ZelMemoryMap::kSignalCount, block.SignalCount(), ZelMemoryMap::kMaxSignals},
                  {ZelMemoryMap::kFrameCount, block.FrameCount(), ZelMemoryMap::kMaxCanFrames},
                  {ZelMemoryMap::kTaskCount, block.TaskCount(), ZelMemoryMap::kMaxTasks}};
    for (const auto& count : counts) {
        if (count.count > count.limit)
            return SESSION_FAIL(-10, AreaText("Count above limit", count.area, count.area.address));
    }
    return 1;
}

bool CCcpZelCan::StopRequested() const
{
    return m_stopRequest && m_stopRequest();
}

int CCcpZelCan::Stopped()
{
    m_cancelled = true;
    return SESSION_FAIL(kStoppedCode, kPartialWriteText);
}

template <class RecordOf>
int CCcpZelCan::WriteRecords(const ZelMemoryArea& area, uint32_t count, const ZelStepCodes& codes, RecordOf recordOf)
{
    for (uint32_t k = 1; k <= count; ++k) {
        if (StopRequested())
            return Stopped();
        const uint8_t* bytes = recordOf(k);
        if (const int result = Download(area, k, bytes, codes); result != 1)
            return result;
        if (const int result = Verify(area, k, bytes, codes); result != 1)
            return result;
    }
    return 1;
}

namespace {

// Record k of the list, or null where the list holds fewer than k.
template <class Record>
const uint8_t* RecordAt(const std::vector<Record>& records, uint32_t k)
{
    return k >= 1 && k <= records.size() ? records[k - 1].Data() : nullptr;
}

} // namespace

int CCcpZelCan::WriteSignals(const CZelWriteImage& image)
{
    const uint32_t count = image.block.SignalCount();
    if (const int result = WriteCount(ZelMemoryMap::kSignalCount, count); result != 1)
        return result;
    return WriteRecords(ZelMemoryMap::kSignal, count, kWriteSignalCodes,
                        [&](uint32_t k) { return RecordAt(image.signals, k); });
}

int CCcpZelCan::WriteTaskList(const CZelWriteImage& image)
{
    if (!image.hasTaskList)
        return SESSION_FAIL(-1, "WriteConfig: no task list");
    const uint32_t frameCount = image.block.FrameCount();
    if (const int result = WriteCount(ZelMemoryMap::kFrameCount, frameCount); result != 1)
        return result;
    if (const int result = WriteRecords(ZelMemoryMap::kCanFrame, frameCount, kWriteFrameCodes,
                                        [&](uint32_t k) { return RecordAt(image.frames, k); });
        result != 1)
        return result;
    const uint32_t taskCount = image.block.TaskCount();
    if (const int result = WriteCount(ZelMemoryMap::kTaskCount, taskCount); result != 1)
        return result;
    return WriteRecords(ZelMemoryMap::kTask, taskCount, kWriteTaskCodes,
                        [&](uint32_t k) { return RecordAt(image.tasks, k); });
}

int CCcpZelCan::RequestStore()
{
    const int result = RequestHandshake(ZelMemoryMap::kStoreRequest, ZelMemoryMap::kStoreRequestFlag,
                                        ZelMemoryMap::kStoreWaitMs, -40, "Modul doesnt accept Write");
    m_storeUnacknowledged = result != 1 && m_master->ReplyLost();
    return result;
}

ZelResult CCcpZelCan::WriteCommand(uint16_t word)
{
    Begin();
    return ResultOf(SendCommand(word), 0);
}

int CCcpZelCan::SendCommand(uint16_t word)
{
    if (m_master == nullptr)
        return SESSION_FAIL(-1, "WriteCommand: no CCP master");
    if (word == 0)
        return SESSION_FAIL(-1, "WriteCommand: no command");
    const int result = WriteCommandSteps(word);
    EndSession();
    return result;
}

// Not asked again after a lost reply: a command word may act every time it arrives.
int CCcpZelCan::WriteCommandSteps(uint16_t word)
{
    if (ConnectSteps() != 1)
        return SESSION_FAIL(-1, "WriteCommand: connect failed");
    const ZelMemoryArea& area = ZelMemoryMap::kCommandWord;
    if (!SetMta(area, area.address))
        return SESSION_FAIL(-2, AreaText("SET_MTA failed", area, area.address));
    ByteImage<2> bytes;
    bytes.Set<uint16_t>(0, word);
    if (m_master->Download(area.size, bytes.Data()) != 1)
        return SESSION_FAIL(-3, AreaText("DNLOAD failed", area, area.address));
    m_commandWord = word;
    return 0;
}

ZelResult CCcpZelCan::ReadServiceBlock(ServiceParameterBlock& block)
{
    Begin();
    if (m_master == nullptr)
        return ResultOf(SESSION_FAIL(-3, "ReadServiceBlock: no CCP master"), 0);
    const int result = ReadServiceBlockSteps(block);
    EndSession();
    return ResultOf(result, 0);
}

int CCcpZelCan::ReadServiceBlockSteps(ServiceParameterBlock& block)
{
    if (ConnectSteps() != 1)
        return SESSION_FAIL(-1, "ReadServiceBlock: connect failed");
    const ZelMemoryArea& area = ZelMemoryMap::kServiceBlock;
    // Taken over only when complete: a half-read block must never be written back.
    ServiceParameterBlock fromModule;
    if (const int result = AtElement(area, area.address, -1, [&] { return UploadStep(area.size, fromModule.Data(), -1); });
        result != 1)
        return result;
    block = fromModule;
    return 0;
}

ZelResult CCcpZelCan::WriteServiceBlock(const ServiceParameterBlock& block)
{
    Begin();
    if (m_master == nullptr)
        return ResultOf(SESSION_FAIL(-3, "WriteServiceBlock: no CCP master"), 0);
    const int result = WriteServiceBlockSteps(block);
    EndSession();
    if (result != 0)
        return ResultOf(result, 0);
    // The module takes the block over only on this command.
    if (SendCommand(kCommandStoreServiceBlock) != 0)
        return ResultOf(SESSION_FAIL(-1, "WriteServiceBlock: store command failed"), 0);
    return ResultOf(0, 0);
}

int CCcpZelCan::WriteServiceBlockSteps(const ServiceParameterBlock& block)
{
    if (ConnectSteps() != 1)
        return SESSION_FAIL(-1, "WriteServiceBlock: connect failed");
    const ZelMemoryArea& area = ZelMemoryMap::kServiceBlock;
    if (const int result =
            AtElement(area, area.address, -1, [&] { return DownloadStep(area.size, block.Data(), -1); });
        result != 1)
        return result;
    return 0;
}
