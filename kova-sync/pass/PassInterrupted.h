// The user stopped the pass (Ctrl-C); thrown from wherever the pass noticed it.
#pragma once

namespace KovaSync {

struct PassInterrupted {};

} // namespace KovaSync
