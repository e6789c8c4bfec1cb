// Holds the generator's first closing sequences, so that it has to pick another delimiter,
// and characters an escaped literal would have to spell out.
const first = ')js"';
const second = ')js1"';
const other = "\\ ??= R\"(x)\" é";
	// a tab, then a line without a final line feed
end