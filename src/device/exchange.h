// One command exchange: write the whole command, read the whole reply.
//
// Before a command goes out, unread input is dropped (a stray byte, a late or
// long reply), and a reply is taken only when it can be the answer to that
// command: never a data request, and a flash-page reply echoes the command's
// header (group and page number). So one stray, late, short or long reply
// fails at most one exchange and leaves the next in step.
#pragma once

#include "device/link.h"

// Drops unread input, then writes the whole command.
bool SendCommand(const unsigned char* command, int length);
// Whether reply (replyLength bytes) can be the answer to command
// (commandLength bytes).
bool ReplyMatches(const unsigned char* command, int commandLength, const unsigned char* reply, int replyLength);
// Reads the whole reply to command (default read time-out) and checks it.
bool ReadReply(const unsigned char* command, int commandLength, unsigned char* reply, int expectedReply);
// SendCommand, then ReadReply.
bool Exchange(const unsigned char* command, int commandLength, unsigned char* reply, int expectedReply);
