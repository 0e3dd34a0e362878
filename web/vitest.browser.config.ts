import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { playwright } from "@vitest/browser-playwright";
import { releaseInput } from "./testing/browserReset.ts";

// Component tests in a real engine: Debian's Chromium, headless, driven by Playwright. Playwright
// gives every launch a fresh temporary profile, so no state carries over between runs. Within a
// run the files share nothing either: they run one after another in one page (side by side they
// would compete for the machine and the page's focus), and testing/browserSetup.ts empties the
// storage before every file and releases the keyboard and the pointer before every test.
export default defineConfig({
  plugins: [react(), tailwindcss()],
  // Pre-bundle up front: a re-optimisation in the middle of a run would load a second React.
  optimizeDeps: {
    include: [
      "react", "react-dom", "react-dom/client", "react/jsx-dev-runtime", "zustand", "lucide-react",
      "zustand/react/shallow", "@dnd-kit/core", "@dnd-kit/sortable", "@dnd-kit/utilities", "motion/react",
      "fflate", "pdf-lib", "@pdf-lib/fontkit", "pdfjs-dist/legacy/build/pdf.mjs", "konva", "react-konva",
      "@supabase/supabase-js",
    ],
  },
  test: {
    include: ["**/*.browser.test.{ts,tsx}"],
    exclude: ["node_modules/**", "dist/**"],
    setupFiles: ["./testing/browserSetup.ts"],
    fileParallelism: false,
    // Waits name their own limit; this is the default for those that don't, sized for a busy
    // two-core machine.
    expect: { poll: { timeout: 15_000 } },
    browser: {
      commands: { releaseInput },
      enabled: true,
      headless: true,
      screenshotFailures: false,
      viewport: { width: 1280, height: 800 },
      provider: playwright({
        launchOptions: {
          executablePath: "/usr/bin/chromium",
          args: [
            "--no-sandbox",
            "--disable-gpu",
            "--disable-background-networking",
            "--disable-component-update",
            "--disable-sync",
            "--no-first-run",
          ],
        },
      }),
      instances: [{ browser: "chromium" }],
    },
  },
});
