import { defineConfig } from "vitest/config";

// Pure logic only: no DOM, no React rendering. Browser tests live in *.browser.test.ts(x)
// and run under vitest.browser.config.ts.
export default defineConfig({
  test: {
    environment: "node",
    include: ["**/*.test.ts"],
    exclude: ["node_modules/**", "dist/**", "**/*.browser.test.*"],
  },
});
