// A program that links libraries and does nothing: its needed list is their link interface.
int main() { return 0; }
