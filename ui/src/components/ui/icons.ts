// The application's icon set. Import icons by name from here (or lucide-react directly); each
// is its own module, so only the icons in use reach the bundle.
export * from "lucide-react";
