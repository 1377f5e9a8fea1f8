// The catalogue slot a formula reads below the member's own slot, checked.
#pragma once

#include "fields/derivation.h"

namespace vantor {

// Slot d.r - back (the run `back` catalogue slots lower). A slot below 1 is a
// fatal error naming the field and the slot.
int companion_slot(const Derivation& d, int back = 10);

}  // namespace vantor
