// Closes the shell as soon as it plays.
trace("closing");
ExternalInterface.call("Close");
