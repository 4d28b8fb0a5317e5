#pragma once
// Runs the work of one window handler. An error that ends it is shown in a plain box, and the window
// stays usable. True when the work ran to its end.

#include <exception>
#include <functional>

// Ends a handler's work quietly: the operator has already been told, or chose to stop. The guard shows
// nothing (a record being edited keeps its mode).
class Stopped : public std::exception {};

bool guarded(const std::function<void()>& work);
