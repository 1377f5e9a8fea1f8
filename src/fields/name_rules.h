// The name rules of the field catalogue (C_, D_, _K, _MIN/_MAX/_RAN) and the
// direct read of a name that no entry or rule claims.
#pragma once

#include "fields/derivation.h"
#include "text/fixed_text.h"

namespace vantor {

class NameRules {
 public:
  // Fill d.arr for a name that is not an exact catalogue entry: the first
  // rule that matches decides, else the history variable of that name.
  void derive(Derivation& d);

 private:
  void prefix(Derivation& d, bool change);
  void kelvin(Derivation& d, int len);
  void extreme(Derivation& d, int len, char kind);
};

}  // namespace vantor
