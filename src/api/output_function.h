// Selecting the output function, shared by ORVOSetOutputFunction and ORVOFree.
#pragma once

// ORVOSetOutputFunction with its own longest wait for the pump, ms.
int SelectOutputFunction(int function, unsigned int pumpWaitMs);
// ORVOFree's first step: output off, waiting only briefly for a request (a
// device that stopped asking is switched off by the connection thread's
// clean-up instead).
void StopOutputForFree();
