#include "entry.h"

namespace qth {

void ReadNumberField(Console&, EntryFields&) {}
void ReadChoiceKey(Console&, EntryFields&) {}

}  // namespace qth
