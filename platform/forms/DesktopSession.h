// The desktop's session manager and our programs: no part in its restore, an orderly stop at its end.
#pragma once

#include <functional>

class QObject;

namespace platform::forms {

// Before any save the session manager asks for: never restart this program with the session (a
// site starts its programs its own way, never twice), and register no relative restart command.
void stayOutOfSessionRestore();

// The session's end (the manager's die, which Qt turns into a quit of the application) runs
// stop once from the event loop, instead of Qt closing the windows as a person would. A save of
// the session (a checkpoint, or the first step of a logout that may yet be cancelled) changes
// nothing. The watch lives as long as owner.
void stopAtSessionEnd(QObject& owner, std::function<void()> stop);

}  // namespace platform::forms
