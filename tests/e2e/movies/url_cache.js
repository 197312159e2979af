// Asks the URL cache about the entries the test added with the cache tool, copies one over the
// main module, removes two, and asks again.
var NEWER = "http://cdn.example/Kestrel-2.swf";
var OTHER = "http://cdn.example/other.bin";
var KEEP = "http://cdn.example/keep.bin";
var MISSING = "http://cdn.example/never-downloaded.swf";

function ask(label, args) {
  trace(label + " " + JSON.stringify(ExternalInterface.call.apply(null, args)));
}

ExternalInterface.call("createComplete");
ask("cached newer", ["isExistsCacheFile", NEWER]);
ask("cached missing", ["isExistsCacheFile", MISSING]);
ask("cached, no argument", ["isExistsCacheFile"]);
ask("copy missing", ["CopyFileFromBrowserBuffer", MISSING, "downloads\\new.swf"]);
ask("copy below a missing folder", ["CopyFileFromBrowserBuffer", NEWER, "missing\\deeper\\new.swf"]);
ask("copy, one argument", ["CopyFileFromBrowserBuffer", NEWER]);
ask("copy newer", ["CopyFileFromBrowserBuffer", NEWER, "downloads\\new.swf"]);
ask("remove two", ["removeFileFromBrowserCache", NEWER + "," + OTHER + ","]);
ask("remove, no argument", ["removeFileFromBrowserCache"]);
ask("cached newer", ["isExistsCacheFile", NEWER]);
ask("cached other", ["isExistsCacheFile", OTHER]);
ask("cached keep", ["isExistsCacheFile", KEEP]);
ExternalInterface.call("Close");
