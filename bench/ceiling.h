// SPDX-License-Identifier: GPL-3.0-or-later
// The pace of a pair's arithmetic alone: one square root and two divisions a
// lane, with nothing else to do. No pair can be computed faster on that path
// with that arithmetic, so the benchmark measures the kernel against it.
#pragma once

#include "core/stepkernel.h"

// Runs rounds × 8 vectors of a pair's arithmetic on path with arith and
// returns the lanes computed, for the caller to time; 0 where the processor
// lacks the path or the path does not offer the arithmetic.
long RunCeiling(TStepPath path, TStepArith arith, long rounds);
