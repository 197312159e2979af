// Throws before it could close the shell.
trace("starting");
undefinedFunction();
trace("never reached");
