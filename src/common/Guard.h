#pragma once
// Runs the work of one window handler. An error that ends it is shown in a plain box, and the window
// stays usable. True when the work ran to its end.

#include <functional>

bool guarded(const std::function<void()>& work);
