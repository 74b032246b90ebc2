// The engine as the learning tools run it.
#pragma once

// Quiet searches on one thread, with transposition tables of 2^hash_bits
// entries, and the level table ready.
void learn_engine_setup(int hash_bits);
