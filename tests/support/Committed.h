#pragma once
// Runs a helper that writes only inside its caller's transaction the way a caller does: in a
// transaction of its own, committed when the helper returns and rolled back when it throws.

#include "data/Db.h"

#include <type_traits>
#include <utility>

template <class F>
auto Committed(Db& db, F&& call) -> decltype(call())
{
    Transaction tx(db);
    if constexpr (std::is_void_v<decltype(call())>) {
        std::forward<F>(call)();
        tx.commit();
    } else {
        auto result = std::forward<F>(call)();
        tx.commit();
        return result;
    }
}
