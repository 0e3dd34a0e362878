import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { playwright } from "@vitest/browser-playwright";

// Component tests in a real engine: Debian's Chromium, headless, driven by Playwright. Playwright
// gives every launch a fresh temporary profile, so no state carries over between runs.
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
    browser: {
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
