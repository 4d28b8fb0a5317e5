/*
 * Converts a handler's exceptions to false, silently for Stopped.
 */
#include "common/Guard.h"

#include "common/Msg.h"
#include "data/DbError.h"

bool guarded(const std::function<void()>& work)
{
    // Stopped is a std::exception, so its catch must precede that one.
    try {
        work();
        return true;
    } catch (const Stopped&) {
    } catch (const AppError& e) {
        Msg::info(e.message());
    } catch (const std::exception& e) {
        Msg::info(QString::fromUtf8(e.what()));
    }
    return false;
}
