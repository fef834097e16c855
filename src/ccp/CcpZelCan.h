#pragma once

#include "ByteImage.h"
#include "CcpMaster.h"
#include "ErrorText.h"
#include "ZelResult.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CCanChannel;
class CZelConfigBlock;
class ServiceParameterBlock;
struct CZelModuleImage;
struct CZelWriteImage;

// Where one area of a Zel module lies: every transfer uses MTA 0, the extension selects
// the area and the address the element (1-based for the listed records).
struct ZelMemoryArea {
    uint8_t extension;
    uint32_t address;
    uint32_t size;
};

// The module's memory map.
struct ZelMemoryMap {
    static constexpr uint8_t kMta = 0;
    static constexpr ZelMemoryArea kHeader{1, 0, 42};
    static constexpr ZelMemoryArea kLoadRequest{1, 2, 2};
    static constexpr ZelMemoryArea kStoreRequest{1, 3, 3};
    static constexpr ZelMemoryArea kConfigBlock{4, 0, 83};
    static constexpr ZelMemoryArea kSignal{5, 1, 143};
    static constexpr ZelMemoryArea kCanFrame{2, 1, 6};
    static constexpr ZelMemoryArea kTask{3, 1, 17};
    static constexpr ZelMemoryArea kModuleChecksum{9, 1, 2};
    static constexpr ZelMemoryArea kSignalCount{9, 2, 1};
    static constexpr ZelMemoryArea kTaskCount{9, 3, 1};
    static constexpr ZelMemoryArea kFrameCount{9, 4, 1};
    static constexpr ZelMemoryArea kCommandWord{6, 1, 2};
    static constexpr ZelMemoryArea kServiceBlock{13, 0, 78};

    static constexpr uint32_t kMaxSignals = 32;
    static constexpr uint32_t kMaxCanFrames = 10;
    static constexpr uint32_t kMaxTasks = 32;

    // Header bytes the module clears when it accepts a request.
    static constexpr std::size_t kLoadRequestFlag = 2;
    static constexpr std::size_t kStoreRequestFlag = 3;
    static constexpr uint32_t kLoadWaitMs = 100;
    static constexpr uint32_t kStoreWaitMs = 250;
};

// Error codes of the steps of one verified record transfer, in step order.
struct ZelStepCodes {
    int setMta;
    int missing;
    int transfer;
    int setMtaAgain;
    int checksum;
    int mismatch;
};

// The conversation with one Zel module: connects and identifies it and moves the images of its
// parameter areas in and out, verifying every record with the module's BUILD_CHECKSUM against
// the CRC-16 of the bytes just transferred. It knows no device: callers hand it the bytes to
// write and take what it read. Every operation tells its end as a result: a failure carries the
// failing step, its code and every text the failed steps gathered.
class CCcpZelCan {
public:
    static constexpr uint32_t kDefaultDtoId = 2017;
    static constexpr uint32_t kDefaultCroId = 1639;
    static constexpr uint32_t kDefaultConnectTimeout = 10;
    static constexpr std::size_t kMaxCcpNameLength = 31;
    static constexpr uint16_t kMaxStationAddress = 2048;
    // Tells the module to take over the service block just written.
    static constexpr uint16_t kCommandStoreServiceBlock = 3;

    CCcpZelCan() = default;
    ~CCcpZelCan();
    CCcpZelCan(const CCcpZelCan&) = delete;
    CCcpZelCan& operator=(const CCcpZelCan&) = delete;

    ZelResult Create(CCanChannel* channel);
    void Release();

    void SetCcpName(const char* name);
    void SetStationAddress(uint16_t address);
    void SetDtoId(uint32_t id) { m_dtoId = id; }
    void SetCroId(uint32_t id) { m_croId = id; }
    void SetConnectTimeout(uint32_t milliseconds) { m_connectTimeout = milliseconds; }
    // Told after every verified record of ReadImage and WriteConfig: records done, records in all.
    using RecordProgress = std::function<void(uint32_t done, uint32_t total)>;
    void SetRecordProgress(RecordProgress progress) { m_recordProgress = std::move(progress); }
    // Asked before every exchange and during the module's waits: the caller's chance to show that
    // work goes on; false stops the operation between two exchanges (its result is Cancelled).
    void SetExchangeCheck(CCcpMaster::ExchangeCheck check);
    static constexpr uint32_t kWaitSliceMs = 50;

    // Done when the module answered with the ID text; code 0 when another module answered.
    ZelResult Connect();
    bool IsConnected() const { return m_master != nullptr && m_master->IsConnected(); }
    // Changes with every Create and Release: a caller that connected keeps it to tell later that
    // the session still talks for it and nobody connected it elsewhere since.
    uint64_t Connection() const { return m_connection; }
    // Whether a failed read is told to the notice sink (the program shows it as a box); a quiet
    // read only leaves its text.
    enum class FailureBox { Show, Quiet };
    ZelResult ReadModuleChecksum(uint16_t* checksum, FailureBox box = FailureBox::Show);
    // How many signal records to read, told the configuration block the module sent.
    using SignalCountOf = std::function<uint32_t(const CZelConfigBlock& fromModule)>;
    // What a read of the module's image takes: the records its checksum covers, or also the
    // module's checksums of its CAN frames and task entries (as many as its block counts).
    enum class ImageParts { Checksummed, WithTaskList };
    // The module's configuration block and signal records into image; a failure is told as the
    // notice "Error Reading Modul Config: <code>". A frame's or task entry's checksum that cannot be built
    // gives -23/-24 or -25/-26. The image is complete only when the read succeeded.
    ZelResult ReadImage(CZelModuleImage& image, const SignalCountOf& countOf,
                        ImageParts parts = ImageParts::Checksummed);
    // A write that succeeded on the module's checksum after its store acknowledgement was lost
    // is done with a note that says so.
    ZelResult WriteConfig(const CZelWriteImage& image);
    // Asked before every record a write sends: true stops the write there, before the store, as
    // cancelled (code kStoppedCode, text kPartialWriteText).
    using StopRequest = std::function<bool()>;
    void SetStopRequest(StopRequest stop) { m_stopRequest = std::move(stop); }
    static constexpr int kStoppedCode = -50;
    // Added to a failed step whose reply stayed lost.
    static constexpr const char* kStoppedAnsweringText = "the module stopped answering";
    static constexpr const char* kPartialWriteText = "the module holds a partial configuration; write it again";
    ZelResult WriteCommand(uint16_t word);
    // The module's service block into block, only when it came whole.
    ZelResult ReadServiceBlock(ServiceParameterBlock& block);
    ZelResult WriteServiceBlock(const ServiceParameterBlock& block);

    uint16_t StationAddress() const { return m_stationAddress; }
    uint32_t ConnectTimeout() const { return m_connectTimeout; }
    const std::string& CcpName() const { return m_ccpName; }
    uint32_t DtoId() const { return m_dtoId; }
    uint32_t CroId() const { return m_croId; }
    uint16_t CommandWord() const { return m_commandWord; }
    CCanChannel* Channel() const { return m_channel; }
    const CCcpMaster* Master() const { return m_master.get(); }
    const ByteImage<42>& ModuleHeader() const { return m_header; }

private:
    // What a step after its SET_MTA came to: 1, or the code of its failure and the step's name.
    struct StepOutcome {
        int code;
        const char* step;
    };
    using ElementStep = std::function<StepOutcome()>;

    int Fail(int code, const std::string& step, int line);
    // Starts an operation: no texts, no failure, no note yet.
    void Begin();
    // The operation's end from its code: done when it is the operation's success code.
    ZelResult ResultOf(int code, int success = 1) const;
    void RecordFailedStep(const std::string& step);
    int ConnectSteps();
    // The command word, then the end of the session; 0 when sent.
    int SendCommand(uint16_t word);
    // The step's own text, then the cause the channel's driver knows of, if any.
    std::string WithFaultCause(const std::string& step) const;
    void EndSession();
    // The module's handshake wait; with an exchange check, in slices with the check between them.
    void Wait(uint32_t milliseconds);
    bool SetMta(const ZelMemoryArea& area, uint32_t element);
    // SET_MTA to the element, then the step; a lost reply asks again from the SET_MTA on.
    int AtElement(const ZelMemoryArea& area, uint32_t element, int setMtaCode, const ElementStep& step);
    StepOutcome UploadStep(uint32_t size, uint8_t* into, int code);
    StepOutcome DownloadStep(uint32_t size, const uint8_t* bytes, int code);
    // SET_MTA, then UPLOAD into a present target (null: the target is missing).
    int Upload(const ZelMemoryArea& area, uint32_t element, uint8_t* into, const ZelStepCodes& codes);
    // SET_MTA, then DNLOAD of a present source (null: the source is missing).
    int Download(const ZelMemoryArea& area, uint32_t element, const uint8_t* bytes, const ZelStepCodes& codes);
    // SET_MTA again, BUILD_CHECKSUM, and the CRC-16 of the bytes must be non-zero and equal it.
    int Verify(const ZelMemoryArea& area, uint32_t element, const uint8_t* bytes, const ZelStepCodes& codes);
    // SET_MTA, then the module's BUILD_CHECKSUM over the element.
    int ModuleChecksumOf(const ZelMemoryArea& area, uint32_t element, int setMtaCode, int checksumCode,
                         uint32_t& checksum);
    template <class RecordOf>
    int WriteRecords(const ZelMemoryArea& area, uint32_t count, const ZelStepCodes& codes, RecordOf recordOf);
    int WriteCount(const ZelMemoryArea& area, uint32_t count);
    int CheckCounts(const CZelConfigBlock& block);
    bool StopRequested() const;
    int Stopped();
    int RequestHandshake(const ZelMemoryArea& area, std::size_t flag, uint32_t waitMs, int firstCode,
                         const char* refused);
    int RequestLoad();
    int RequestStore();
    // After a store whose acknowledgement stayed lost: the module's checksum decides the write.
    int ConfirmStoreByChecksum(int failure, uint16_t expected);
    int ReadImageSteps(CZelModuleImage& image, const SignalCountOf& countOf);
    int ReadSignals(CZelModuleImage& image, uint32_t count);
    int ReadTaskListChecksums(CZelModuleImage& image);
    int WriteConfigSteps(const CZelWriteImage& image);
    int WriteSignals(const CZelWriteImage& image);
    int WriteTaskList(const CZelWriteImage& image);
    int ReadModuleChecksumSteps(uint16_t& checksum);
    int WriteCommandSteps(uint16_t word);
    int ReadServiceBlockSteps(ServiceParameterBlock& block);
    int WriteServiceBlockSteps(const ServiceParameterBlock& block);
    void StartRecordCount(uint32_t total);

    uint16_t m_stationAddress = 0;
    uint32_t m_connectTimeout = kDefaultConnectTimeout;
    CCanChannel* m_channel = nullptr;
    std::unique_ptr<CCcpMaster> m_master;
    uint64_t m_connection = 0;
    ByteImage<42> m_header;
    std::string m_ccpName;
    uint16_t m_commandWord = 0;
    uint32_t m_dtoId = kDefaultDtoId;
    uint32_t m_croId = kDefaultCroId;
    CErrorText m_errors;
    // The first failed step of the running operation, whether its reply was lost and the return
    // code the module refused it with.
    std::string m_failedStep;
    bool m_failedReplyLost = false;
    uint8_t m_failedReturnCode = 0;
    RecordProgress m_recordProgress;
    CCcpMaster::ExchangeCheck m_exchangeCheck;
    StopRequest m_stopRequest;
    bool m_cancelled = false;
    bool m_storeUnacknowledged = false;
    std::string m_note;
    uint32_t m_recordsDone = 0;
    uint32_t m_recordsTotal = 0;
};
