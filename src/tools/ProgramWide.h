#pragma once

#include <memory>

// Access to one of the program-wide objects (platform seams, options, report log, ...).
// The program and each test install their own instance with Scope, so no test
// sees another's leftovers; without an installed instance a default one is used.
template <class T>
class ProgramWide {
public:
    static T& Get() { return *Slot(); }

    // Installs an object for the lifetime of the scope and restores the previous one after it.
    class Scope {
    public:
        explicit Scope(T& object) : m_previous(Slot()) { Slot() = &object; }
        ~Scope() { Slot() = m_previous; }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        T* m_previous;
    };

private:
    static T*& Slot()
    {
        static T fallback;
        static T* current = &fallback;
        return current;
    }
};
