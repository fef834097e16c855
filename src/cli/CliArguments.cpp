#include "CliArguments.h"

#include <charconv>
#include <string_view>

namespace {

enum Option : unsigned { kDevice = 1, kChannel = 2, kOutput = 4, kJson = 8, kYes = 16 };

struct OptionSpec {
    const char* name;
    Option option;
    bool takesValue;
};

constexpr OptionSpec kOptions[] = {
    {"--device", kDevice, true}, {"--channel", kChannel, true}, {"--output", kOutput, true},
    {"--json", kJson, false},    {"--yes", kYes, false},
};

struct CommandSpec {
    const char* name;
    bool needsConfig;
    unsigned allowed;
    unsigned required;
};

constexpr CommandSpec kCommands[] = {
    {"channels", false, 0, 0},
    {"show", true, kDevice | kJson, 0},
    {"dbc", true, kDevice | kOutput, kDevice | kOutput},
    {"identify", true, kDevice | kChannel, kDevice},
    {"read", true, kDevice | kChannel | kOutput, kDevice},
    {"write", true, kDevice | kChannel | kYes, kDevice},
};

const CommandSpec* FindCommand(std::string_view name)
{
    for (const CommandSpec& spec : kCommands) {
        if (name == spec.name)
            return &spec;
    }
    return nullptr;
}

const OptionSpec* FindOption(std::string_view name)
{
    for (const OptionSpec& spec : kOptions) {
        if (name == spec.name)
            return &spec;
    }
    return nullptr;
}

bool ParseDeviceNumber(std::string_view text, uint32_t& number)
{
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    return error == std::errc() && stop == end && number >= 1;
}

// Walks the arguments once; the command's own rules are checked afterwards.
class CArgumentReader {
public:
    CArgumentReader(const std::vector<std::string>& args, CliArguments& parsed) : m_args(args), m_parsed(parsed) {}

    std::string Read()
    {
        for (m_next = 0; m_next < m_args.size();) {
            const std::string& arg = m_args[m_next++];
            std::string error = arg.starts_with("-") && arg != "-" ? TakeOption(arg) : TakeWord(arg);
            if (!error.empty())
                return error;
        }
        return {};
    }

    unsigned Given() const { return m_given; }

private:
    std::string TakeWord(const std::string& word)
    {
        if (m_parsed.command.empty())
            m_parsed.command = word;
        else if (m_parsed.configPath.empty())
            m_parsed.configPath = word;
        else
            return "unexpected argument <" + word + ">";
        return {};
    }

    std::string TakeOption(const std::string& arg)
    {
        if (arg == "--help" || arg == "-h") {
            m_parsed.help = true;
            return {};
        }
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const OptionSpec* spec = FindOption(name);
        if (spec == nullptr)
            return "unknown option <" + name + ">";
        m_given |= spec->option;
        if (!spec->takesValue)
            return equals == std::string::npos ? std::string() : "option " + name + " takes no value";
        std::string value;
        if (equals != std::string::npos)
            value = arg.substr(equals + 1);
        else if (m_next < m_args.size())
            value = m_args[m_next++];
        if (value.empty())
            return "option " + name + " needs a value";
        return Store(*spec, name, value);
    }

    std::string Store(const OptionSpec& spec, const std::string& name, const std::string& value)
    {
        switch (spec.option) {
        case kDevice:
            if (!ParseDeviceNumber(value, m_parsed.device))
                return "invalid device number <" + value + "> for " + name + " (devices are numbered from 1)";
            break;
        case kChannel:
            m_parsed.channel = value;
            break;
        case kOutput:
            m_parsed.output = value;
            break;
        default:
            break;
        }
        return {};
    }

    const std::vector<std::string>& m_args;
    CliArguments& m_parsed;
    std::size_t m_next = 0;
    unsigned m_given = 0;
};

std::string CheckAgainstCommand(const CommandSpec& spec, unsigned given, const CliArguments& parsed)
{
    for (const OptionSpec& option : kOptions) {
        if ((given & option.option) && !(spec.allowed & option.option))
            return std::string("option ") + option.name + " does not apply to " + spec.name;
        if ((spec.required & option.option) && !(given & option.option))
            return std::string("missing ") + option.name + " for " + spec.name;
    }
    if (spec.needsConfig && parsed.configPath.empty())
        return std::string("missing configuration file for ") + spec.name;
    if (!spec.needsConfig && !parsed.configPath.empty())
        return "unexpected argument <" + parsed.configPath + ">";
    return {};
}

} // namespace

std::string ParseArguments(const std::vector<std::string>& args, CliArguments& parsed)
{
    parsed = CliArguments{};
    CArgumentReader reader(args, parsed);
    const std::string error = reader.Read();
    const CommandSpec* spec = FindCommand(parsed.command);
    if (!parsed.command.empty() && spec == nullptr)
        return "unknown command <" + parsed.command + ">";
    if (parsed.help)
        return {};
    if (!error.empty())
        return error;
    if (spec == nullptr)
        return "missing command";
    parsed.json = reader.Given() & kJson;
    parsed.yes = reader.Given() & kYes;
    return CheckAgainstCommand(*spec, reader.Given(), parsed);
}
