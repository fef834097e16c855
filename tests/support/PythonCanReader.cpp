/*
 * Runs a python3 program through a shell pipe and gathers all it prints; ReadWithPythonCan passes
 * it a small python-can program, so a test can compare a log file with what a separate reader
 * makes of it.
 */
#include "PythonCanReader.h"

#include <cstdio>

std::string RunPython(const std::string& program, const std::string& path)
{
    // 2>&1 sends stderr into the same pipe, so a Python traceback lands in the returned text.
    const std::string command = "/usr/bin/python3 -c \"" + program + "\" '" + path + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return "python3 did not start";
    std::string text;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        text += buffer;
    return ::pclose(pipe) == 0 ? text : "python3 failed: " + text;
}

std::string ReadWithPythonCan(const std::string& path)
{
    return RunPython("import can,sys\n"
                     "for m in can.CanutilsLogReader(sys.argv[1]):\n"
                     "    print('%.6f %s %X %s' % (m.timestamp, m.channel, m.arbitration_id, m.data.hex()))",
                     path);
}
