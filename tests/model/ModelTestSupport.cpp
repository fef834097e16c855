/*
 * Implements the model test helpers: a per-test temporary folder, a shortcut that appends and
 * places a signal, a CAN channel fake that counts calls and serves queued frames, and a tree sink
 * that records insertions. The folder is created when the environment is constructed and removed
 * when it is destroyed. Files from PathOf or WriteFile therefore last only as long as the
 * environment object.
 */
#include "ModelTestSupport.h"

#include "gtest/gtest.h"

#include <fstream>
#include <sstream>
#include <unistd.h>

CModelTestEnvironment::CModelTestEnvironment()
{
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // Process id, suite and test name keep the folders of parallel runs and of separate tests
    // apart. Any '/' in a test name is replaced so that the name stays a single path component.
    std::string name = "zel_model_" + std::to_string(::getpid()) + "_" + test->test_suite_name() + "_" + test->name();
    for (char& c : name)
        c = c == '/' ? '_' : c;
    m_folder = std::filesystem::temp_directory_path() / name;
    std::filesystem::create_directories(m_folder);
}

CModelTestEnvironment::~CModelTestEnvironment()
{
    std::error_code error;
    // The error_code overload keeps a failed removal from throwing inside a destructor.
    std::filesystem::remove_all(m_folder, error);
}

std::string CModelTestEnvironment::PathOf(const std::string& name) const
{
    return (m_folder / name).string();
}

std::string CModelTestEnvironment::WriteFile(const std::string& name, const std::string& content) const
{
    const std::string path = PathOf(name);
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

std::string CModelTestEnvironment::ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

CZelSignal& AddSignal(CZelDevice& device, uint32_t canId, uint16_t offset, uint16_t length)
{
    CZelSignal& signal = *device.Signals().GetAt(device.Signals().Add());
    signal.SetDataLength(length);
    signal.SetCanId(canId);
    signal.SetCanOffset(offset);
    return signal;
}

int CFakeChannel::Stop()
{
    ++stops;
    return stopResult;
}

int CFakeChannel::Read(CanRxFrame* out)
{
    ++reads;
    // An empty queue returns -2 and leaves out untouched. Otherwise frames are served in the order
    // they were queued.
    if (queue.empty())
        return -2;
    *out = queue.front();
    queue.erase(queue.begin());
    return 0;
}

int CFakeChannel::FlushReceive()
{
    ++flushes;
    queue.clear();
    return 0;
}

TreeItem CRecordingTree::Insert(TreeItem parent, const std::string& text, uint32_t data)
{
    items.push_back({parent, text, data});
    return items.size() + 1000;
}

uint32_t CRecordingTree::Data(TreeItem item) const
{
    // Handle 1001 maps to items[0]. Any other handle falls back to rootData, and then to 0.
    if (item > 1000 && item - 1000 <= items.size())
        return items[item - 1001].data;
    auto found = rootData.find(item);
    return found != rootData.end() ? found->second : 0;
}
