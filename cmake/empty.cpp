// Stands in for a room whose sources are not there yet.
