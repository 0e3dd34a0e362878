import type { SelectHTMLAttributes } from "react";
import { ChevronDown } from "lucide-react";

/**
 * A drop-down list drawn by the page rather than the toolkit's theme (WebKitGTK draws a light
 * native box with the page's light text on it otherwise).
 */
export function PanelSelect({ className = "", ...props }: SelectHTMLAttributes<HTMLSelectElement>) {
  return (
    <span className={`relative flex min-w-0 ${className}`}>
      <select
        {...props}
        className="w-full min-w-0 appearance-none rounded-md border border-white/10 py-1 pr-7 pl-2 font-mono text-[12px] text-white outline-none focus:border-white/25"
        style={{ background: "#1b1e24", colorScheme: "dark" }}
      />
      <ChevronDown size={14} className="pointer-events-none absolute top-1/2 right-2 -translate-y-1/2 text-white/50" />
    </span>
  );
}
