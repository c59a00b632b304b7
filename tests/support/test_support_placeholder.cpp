// Replaced by the test machine.
