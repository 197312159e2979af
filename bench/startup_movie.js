// The main movie of the start-up benchmark: its first call reaches the shell at once, and the
// second closes the program. The line goes out just before the first call.
trace("first call");
ExternalInterface.call("createComplete");
ExternalInterface.call("Close");
