#pragma once

#include <string>
#include <sys/types.h>

// zelcan-simbus serving the simulated module as the SocketCAN stand-in interface can0 below
// the folder, with its module state in the given file; stopped at the latest when destroyed.
class CSimBusProcess {
public:
    CSimBusProcess(const std::string& program, const std::string& folder, const std::string& statePath,
                   const std::string& option = "--bitrate=500000");
    ~CSimBusProcess() { Stop(); }
    CSimBusProcess(const CSimBusProcess&) = delete;
    CSimBusProcess& operator=(const CSimBusProcess&) = delete;

    // Whether the interface came up.
    bool Serving() const { return m_serving; }
    // Ends the server; its interface vanishes with it.
    void Stop();

private:
    pid_t m_pid = 0;
    bool m_serving = false;
};
