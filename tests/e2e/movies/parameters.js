// Traces every start-up parameter in the order the shell handed them over, then the stage size,
// and closes the shell.
for (var name in parameters) trace(name + "=" + parameters[name]);
trace("stage " + stage.width + "x" + stage.height);
ExternalInterface.call("Close");
