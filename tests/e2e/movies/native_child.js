// Played in a native window: its calls reach no window commands, and its window ids are its own.
function ask(label, args) {
  trace("child: " + label + " " + JSON.stringify(ExternalInterface.call.apply(null, args)));
}
trace("child: " + Object.keys(parameters).length + " parameters");
ask("createComplete", ["createComplete"]);
ask("close w1", ["NativeWindowClose", "w1"]);
ask("Resize", ["Resize", "10", "10"]);
ask("Close", ["Close"]);
