# Host programs built against an installed liborvo through pkg-config (the
# way a plain Makefile uses it: make hands the flags to the shell, which
# reads the escaped blanks of a prefix). OUT is the output folder.
ORVO_CFLAGS := $(shell pkg-config --cflags orvo)
ORVO_LIBS := $(shell pkg-config --libs orvo)

all:
	$(CC) -std=c99 -Wall -Wextra -Werror $(ORVO_CFLAGS) consumer.c -o "$(OUT)/consumer-c" $(ORVO_LIBS)
	$(CXX) -std=c++11 -Wall -Wextra -Werror $(ORVO_CFLAGS) consumer.cpp -o "$(OUT)/consumer-cpp" $(ORVO_LIBS)
