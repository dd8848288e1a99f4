/*
 * Defines the drop counter shared by all SharedDatum objects, starting at zero.
 */
#include "tests/types/signals/signal_test_support.h"

int SharedDatum::dropped = 0;
