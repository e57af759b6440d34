// Placeholder; filled in by the work that owns it.
int main() { return 0; }
