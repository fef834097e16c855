// zelcan-simbus DIR IF: serves the simulated Zel module on a SocketCAN stand-in interface;
// zelcan-simbus --interface IF: puts it on a real CAN interface such as vcan0.
#include "SimBusServer.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Set only by OnSignal; volatile sig_atomic_t lets the main loop see the change made in the
// handler.
volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int)
{
    g_stop = 1;
}

constexpr const char* kUsage =
    "usage: zelcan-simbus DIR IF [--bitrate=N] [OPTION...]\n"
    "       zelcan-simbus --interface IF [OPTION...]\n"
    "Serves the simulated module as SocketCAN interface IF below DIR (use it with ZELCAN_SOCKETCAN_SIM=DIR),\n"
    "or on the real CAN interface IF (for example vcan0).\n"
    "Options: --no-replies --reply-delay=MS --id-text=TEXT --frequency=HZ (the module's sampling rate)\n"
    "         --identifiers=CRO,DTO --silent-from=N\n"
    "The module keeps its content in ZELCAN_SIM_STATE or the user's cache folder.\n";

// Matches only the name followed directly by '=': "--bitrate=500000" yields "500000", while
// "--bitrate" or "--bitrates=1" do not match.
bool Option(const char* argument, const char* name, const char** value)
{
    const std::size_t length = std::strlen(name);
    if (std::strncmp(argument, name, length) != 0 || argument[length] != '=')
        return false;
    *value = argument + length + 1;
    return true;
}

// "CRO,DTO": the CAN identifiers the module listens and answers on.
bool TakeIdentifiers(const char* value, ZelSimModuleSetup* setup)
{
    // Base 10 only: "1639,2017" sets both ids; "1639" alone or "1639,2017x" returns false, though
    // croId may already have changed.
    char* end = nullptr;
    setup->croId = static_cast<uint32_t>(std::strtoul(value, &end, 10));
    if (*end != ',')
        return false;
    setup->dtoId = static_cast<uint32_t>(std::strtoul(end + 1, &end, 10));
    return *end == '\0';
}

// False for an argument that is no option of the program.
bool TakeOption(const char* argument, uint32_t* bitrate, uint32_t* frequency, ZelSimFaults* faults,
                ZelSimModuleSetup* setup)
{
    const char* value = nullptr;
    // Numbers are not checked: text that is no number reads as 0, which main rejects for the
    // bitrate and treats as keep-the-rate for the frequency.
    if (std::strcmp(argument, "--no-replies") == 0)
        faults->noReplies = true;
    else if (Option(argument, "--bitrate", &value))
        *bitrate = static_cast<uint32_t>(std::strtoul(value, nullptr, 10));
    else if (Option(argument, "--reply-delay", &value))
        faults->replyDelayMs = static_cast<uint32_t>(std::strtoul(value, nullptr, 10));
    else if (Option(argument, "--id-text", &value))
        faults->idText = value;
    else if (Option(argument, "--silent-from", &value))
        faults->silentFrom = static_cast<uint32_t>(std::strtoul(value, nullptr, 10));
    else if (Option(argument, "--identifiers", &value))
        return TakeIdentifiers(value, setup);
    else if (Option(argument, "--frequency", &value))
        *frequency = static_cast<uint32_t>(std::strtoul(value, nullptr, 10));
    else
        return false;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Both forms read options from the fourth argument on; in interface mode argv[2] is the
    // interface name.
    const bool onInterface = argc >= 3 && std::strcmp(argv[1], "--interface") == 0;
    if (argc < 3 || (onInterface && argv[2][0] == '\0')) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    uint32_t bitrate = CSimBusServer::kDefaultBitrate;
    uint32_t frequency = 0;
    ZelSimFaults faults;
    ZelSimModuleSetup setup;
    for (int i = 3; i < argc; ++i) {
        // The bitrate is checked after every option, so --bitrate=0 fails at once.
        if (!TakeOption(argv[i], &bitrate, &frequency, &faults, &setup) || bitrate == 0) {
            std::fprintf(stderr, "zelcan-simbus: unknown option %s\n%s", argv[i], kUsage);
            return 2;
        }
    }
    CSimWorld& world = CSimWorld::Instance();
    // Only identifiers other than the defaults replace the demo module from Reset with a new one
    // on channel 0; the station stays the default, so FindModule below finds either module.
    if (setup.croId != ZelSimModuleSetup{}.croId || setup.dtoId != ZelSimModuleSetup{}.dtoId) {
        world.RemoveModules();
        world.AddModule(0, setup);
    }
    if (ZelSimModule* module = world.FindModule(0, setup.station)) {
        module->SetFaults(faults);
        // Frequency 0, the value when the option is absent, keeps the module's own rate.
        if (frequency > 0)
            module->SetFrequency(frequency);
    }
    // The interface form passes no folder; CreateOnInterface makes the CAN socket the server's
    // only client.
    CSimBusServer server(onInterface ? "" : argv[1], argv[2]);
    const std::string failure = onInterface ? server.CreateOnInterface() : server.Create(bitrate);
    if (!failure.empty()) {
        std::fprintf(stderr, "zelcan-simbus: %s\n", failure.c_str());
        return 1;
    }
    // Installed only once the server exists, so an interrupt before that ends the process the
    // default way.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    if (onInterface)
        std::printf("zelcan-simbus: serving the module on %s\n", argv[2]);
    else
        std::printf("zelcan-simbus: serving %s/%s at %u bit/s\n", argv[1], argv[2], static_cast<unsigned>(bitrate));
    // Flushed so that a parent reading stdout through a pipe sees the line before serving starts.
    std::fflush(stdout);
    // Each Serve waits at most 100 ms, so the stop flag is checked at least that often.
    while (g_stop == 0 && server.Serving())
        server.Serve(100);
    // The loop also ends when Serving turns false; without a signal that means the interface went
    // away, reported with exit code 1.
    if (g_stop == 0) {
        std::fprintf(stderr, "zelcan-simbus: the interface %s has gone\n", argv[2]);
        return 1;
    }
    return 0;
}
