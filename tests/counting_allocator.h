// counting_allocator.h — every allocation of a test program that links counting_allocator.cpp is
// counted (it replaces the global operator new), so a test can assert that a stretch of code
// made none.
#pragma once

// Allocations made by the program so far.
long allocationCount();
