// Does not compile.
trace("never runs";
