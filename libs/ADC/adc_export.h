#pragma once

// The library's classes and functions are visible to its callers; the rest
// stays inside.
#define ADC_API __attribute__((visibility("default")))
