#pragma once

#include "Patch.h"

// The deterministic factory sound generator: a category and a seed make a patch.
namespace slg4
{
// The factory categories, numbered as in the factory list.
enum Category : int
{
    catBas,
    catLead,
    catPlock,
    catMatta,
    catSekvens,
    catStab,
    catMaskin,
    catKlonk,
    kNumCategories
};

// Categories 0..7: BAS, LEAD, PLOCK, MATTA, SEKVENS, STAB, MASKIN, KLONK; any other
// number takes the KLONK rules.
Patch generate (int category, unsigned seed);

// The same, also reporting how many random draws the patch took.
Patch generate (int category, unsigned seed, int& drawCount);
} // namespace slg4
