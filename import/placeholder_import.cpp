// (folder library; sources are added by glob)
