#pragma once
// What the data generator and the benchmark agree on about a generated shop.

// Left in the shop's folder once every row is written; holds GeneratorVersion. A shop without it, or
// with another version, is made again by the benchmark.
inline constexpr char GeneratedStamp[] = "quorvel-gendata.done";
// Raised whenever the generator writes different books, so that shops kept from an older generator
// are not measured as if they were current.
inline constexpr int GeneratorVersion = 2;
