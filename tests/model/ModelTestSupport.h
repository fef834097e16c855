#pragma once

#include "CanChannel.h"
#include "CcpSettings.h"
#include "TestPlatform.h"
#include "ZelDevice.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

// A fresh report log, scripted seams and CCP settings for one test.
class CModelTestEnvironment {
public:
    CModelTestEnvironment();
    ~CModelTestEnvironment();

    // A path in this test's own folder.
    std::string PathOf(const std::string& name) const;
    std::string WriteFile(const std::string& name, const std::string& content) const;
    static std::string ReadFile(const std::string& path);

    CTestPlatform platform;

private:
    std::filesystem::path m_folder;
};

// Appends a switched-on signal and places it.
CZelSignal& AddSignal(CZelDevice& device, uint32_t canId, uint16_t offset, uint16_t length = 16);

// A channel that records stops and serves queued frames.
class CFakeChannel : public CCanChannel {
public:
    CFakeChannel() : CCanChannel("Kvaser_Leaf_1_1") { m_busOn = 1; }
    int Stop() override;
    int Read(CanRxFrame* out) override;
    int FlushReceive() override;
    // The driver reports frames lost on its full queue.
    void LoseFrames(uint64_t count) { m_lostFrames += count; }

    int stops = 0;
    int stopResult = 1;
    int reads = 0;
    int flushes = 0;
    std::vector<CanRxFrame> queue;
};

// Records inserted items; an item's handle is 1000 + its 1-based position.
class CRecordingTree : public ITreeSink {
public:
    struct Item {
        TreeItem parent;
        std::string text;
        uint32_t data;
    };
    TreeItem Insert(TreeItem parent, const std::string& text, uint32_t data) override;
    uint32_t Data(TreeItem item) const override;

    std::map<TreeItem, uint32_t> rootData;
    std::vector<Item> items;
};
