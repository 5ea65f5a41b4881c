"""Shared drawing, encoding and layout helpers of the panel artwork."""
